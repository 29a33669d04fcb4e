#include "core/json/debug_text.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace hm {
namespace {

using Range = std::pair<char32_t, char32_t>;  // inclusive

// Characters written as \u{...}: controls, separators other than the space,
// format characters, private use, unassigned planes, and the combining marks
// of the common scripts (a mark printed raw would fuse with the quote or the
// preceding character).
constexpr std::array kUnprintable{
    Range{0x0000, 0x001F}, Range{0x007F, 0x009F}, Range{0x00A0, 0x00A0}, Range{0x00AD, 0x00AD},
    Range{0x0300, 0x036F}, Range{0x0483, 0x0489}, Range{0x0591, 0x05BD}, Range{0x05BF, 0x05BF},
    Range{0x05C1, 0x05C2}, Range{0x05C4, 0x05C5}, Range{0x05C7, 0x05C7}, Range{0x0600, 0x0605},
    Range{0x0610, 0x061A}, Range{0x061C, 0x061C}, Range{0x064B, 0x065F}, Range{0x0670, 0x0670},
    Range{0x06D6, 0x06DD}, Range{0x06DF, 0x06E4}, Range{0x06E7, 0x06E8}, Range{0x06EA, 0x06ED},
    Range{0x070F, 0x070F}, Range{0x1680, 0x1680}, Range{0x180E, 0x180E}, Range{0x1AB0, 0x1AFF},
    Range{0x1DC0, 0x1DFF}, Range{0x2000, 0x200F}, Range{0x2028, 0x202F}, Range{0x205F, 0x2064},
    Range{0x2066, 0x206F}, Range{0x20D0, 0x20F0}, Range{0x3000, 0x3000}, Range{0xE000, 0xF8FF},
    Range{0xFDD0, 0xFDEF}, Range{0xFE00, 0xFE0F}, Range{0xFE20, 0xFE2F}, Range{0xFEFF, 0xFEFF},
    Range{0xFFF0, 0xFFFB}, Range{0x1D173, 0x1D17A}, Range{0x40000, 0xDFFFF}, Range{0xE0000, 0x10FFFF},
};

bool is_unprintable(char32_t c) noexcept {
    if ((c & 0xFFFE) == 0xFFFE) return true;  // the noncharacters at the end of every plane
    for (const auto& [first, last] : kUnprintable)
        if (c >= first && c <= last) return true;
    return false;
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The character at the start of `text`, or nothing when the bytes there are
// not a well-formed UTF-8 sequence.
std::optional<Decoded> decode_utf8(std::string_view text) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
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
                    out.append(text.substr(0, decoded->length));
                }
        }
        text.remove_prefix(decoded->length);
    }
}

}  // namespace hm
