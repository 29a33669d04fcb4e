/*
 * Turns the escaped body of a string literal or pattern into text. One decoder walks the body byte
 * by byte, handing each decoded byte to a text callback and each escaped star to a star callback.
 * unescape_string appends the bytes to a string; unescape_pattern turns bare stars into wildcards
 * and escaped stars into literal stars. The first bad escape ends decoding with a message that
 * quotes it.
 */
#include "cedar/string_literal.hpp"

#include <cstdint>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace cedar {

namespace {

using base::hex_value;

// Decodes one escape starting at body[i] == '\\'; advances i past it.
// `on_char` receives the decoded text; `on_star` an escaped star (patterns).
template <class OnText, class OnStar>
std::expected<void, std::string> decode(std::string_view body, bool allow_star, OnText on_text, OnStar on_star) {
    std::size_t i = 0;
    while (i < body.size()) {
        char c = body[i];
        // Checked before escapes are looked at, so only a raw carriage return is refused; \r
        // written as an escape is accepted.
        if (c == '\r') return std::unexpected(std::string("a bare carriage return is not allowed in a string literal"));
        if (c != '\\') {
            on_text(c, false);
            ++i;
            continue;
        }
        std::size_t start = i;
        auto bad = [&](std::size_t end) {
            return std::unexpected("the input `" + std::string(body.substr(start, end - start)) +
                                   "` is not a valid escape");
        };
        // A backslash at the very end of the body is quoted alone as the bad escape.
        if (i + 1 >= body.size()) return bad(i + 1);
        char e = body[i + 1];
        i += 2;
        switch (e) {
            case 'n': on_text('\n', true); break;
            case 'r': on_text('\r', true); break;
            case 't': on_text('\t', true); break;
            case '\\': on_text('\\', true); break;
            case '0': on_text('\0', true); break;
            case '\'': on_text('\'', true); break;
            case '"': on_text('"', true); break;
            case '*':
                if (!allow_star) return bad(i);
                on_star();
                break;
            case 'x': {
                // \x needs two more bytes; when fewer remain, the message quotes through the end
                // of the body.
                if (i + 2 > body.size()) return bad(body.size());
                int hi = hex_value(body[i]), lo = hex_value(body[i + 1]);
                if (hi < 0 || lo < 0) return bad(i + 2);
                i += 2;
                int v = hi * 16 + lo;
                // Only ASCII is accepted: \x41 gives 'A', but \x80 is refused.
                if (v > 0x7F) return bad(i);
                on_text(static_cast<char>(v), true);
                break;
            }
            case 'u': {
                if (i >= body.size() || body[i] != '{') return bad(i);
                std::size_t j = i + 1;
                std::uint32_t cp = 0;
                std::size_t digits = 0;
                while (j < body.size() && hex_value(body[j]) >= 0) {
                    // Digits past the seventh are counted but not added, so a long run cannot
                    // overflow cp; the digits > 6 test below refuses it anyway.
                    if (digits < 7) cp = cp * 16 + static_cast<std::uint32_t>(hex_value(body[j]));
                    ++digits;
                    ++j;
                }
                // Without a closing brace, the quoted text runs through the first byte that is not
                // a hex digit.
                if (j >= body.size() || body[j] != '}') return bad(j < body.size() ? j + 1 : j);
                i = j + 1;
                if (digits == 0 || digits > 6 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad(i);
                char bytes[4];
                const std::size_t length = base::encode_utf8(cp, bytes);
                for (std::size_t k = 0; k < length; ++k) on_text(bytes[k], true);
                break;
            }
            default: {
                // Show the whole (possibly multi-byte) escaped character.
                std::size_t end = i;
                while (end < body.size() && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) ++end;
                return bad(end);
            }
        }
    }
    return {};
}

}  // namespace

std::expected<std::string, std::string> unescape_string(std::string_view body) {
    std::string out;
    out.reserve(body.size());
    auto r = decode(body, false, [&](char c, bool) { out.push_back(c); }, [] {});
    if (!r) return std::unexpected(std::move(r.error()));
    return out;
}

std::expected<Pattern, std::string> unescape_pattern(std::string_view body) {
    Pattern p;
    auto r = decode(
        body, true,
        // Only `\*` gives a literal star; a star written any other way, even
        // as \u{2a}, is a wildcard.
        [&](char c, bool) {
            if (c == '*') p.add_wildcard();
            else p.add_literal(c);
        },
        [&] { p.add_literal('*'); });
    if (!r) return std::unexpected(std::move(r.error()));
    return p;
}

}  // namespace cedar
