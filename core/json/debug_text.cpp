/*
 * Escapes text for debug output one UTF-8 sequence at a time. decode_utf8 gives a code point and
 * its length, the switch applies the fixed escapes, and is_unprintable checks every other
 * character against a table of code-point ranges. A byte that does not start a well-formed
 * sequence is written alone as \x and two hex digits, and the walk moves on by one byte.
 * append_hex writes the digits for both forms.
 */
#include "core/json/debug_text.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

namespace hm {
namespace {

struct CodeRange {
    char32_t first;
    char32_t last;  // inclusive
};

// Characters written as \u{...}: those that cannot be printed (controls,
// format characters, surrogates, private use, unassigned code points and
// separators other than the space) and the grapheme extenders, which printed
// raw would fuse with the quote or the character before them.
#include "core/json/debug_escape_table.inc"

bool is_unprintable(char32_t c) noexcept {
    // upper_bound finds the first range starting above c, so only the range before it can hold c;
    // this relies on the table being sorted by first, with no overlaps.
    const auto* after = std::upper_bound(std::begin(kDebugEscaped), std::end(kDebugEscaped), c,
                                         [](char32_t value, const CodeRange& range) { return value < range.first; });
    return after != std::begin(kDebugEscaped) && c <= std::prev(after)->last;
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The character at the start of `text`, or nothing when the bytes there are
// not a well-formed UTF-8 sequence.
std::optional<Decoded> decode_utf8(std::string_view text) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Precondition: text is not empty; the caller loops only while it is not.
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t cp;
    char32_t minimum;
    if (lead < 0x80) return Decoded{lead, 1};
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are refused; C0 80 decodes to 0, below
    // the two-byte minimum 0x80, so the bytes come out as \xc0 and then \x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return Decoded{cp, length};
}

void append_hex(std::uint32_t value, std::string& out) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    char buffer[8];
    int n = 0;
    do {
        buffer[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n > 0) out.push_back(buffer[--n]);
}

}  // namespace

void append_debug_escaped(std::string_view text, SingleQuote single_quote, std::string& out) {
    while (!text.empty()) {
        const auto decoded = decode_utf8(text);
        if (!decoded) {
            out.append("\\x");
            const auto b = static_cast<unsigned char>(text[0]);
            // append_hex writes no padding, so a leading zero keeps two digits: byte 0x07 becomes
            // \x07.
            if (b < 0x10) out.push_back('0');
            append_hex(b, out);
            text.remove_prefix(1);
            continue;
        }
        const char32_t c = decoded->code_point;
        switch (c) {
            case U'"': out.append("\\\""); break;
            case U'\'':
                out.append(single_quote == SingleQuote::Escape ? "\\'" : "'");
                break;
            case U'\\': out.append("\\\\"); break;
            case U'\n': out.append("\\n"); break;
            case U'\r': out.append("\\r"); break;
            case U'\t': out.append("\\t"); break;
            case U'\0': out.append("\\0"); break;
            default:
                if (is_unprintable(c)) {
                    out.append("\\u{");
                    append_hex(static_cast<std::uint32_t>(c), out);
                    out.push_back('}');
                } else {
                    // A printable character is copied as its original bytes.
                    out.append(text.substr(0, decoded->length));
                }
        }
        text.remove_prefix(decoded->length);
    }
}

}  // namespace hm
