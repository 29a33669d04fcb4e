/*
 * Finds the first malformed UTF-8 sequence and writes code points as UTF-8. The validator skips
 * ASCII eight bytes at a time, then reads one sequence by its lead byte, checking its length,
 * continuation bytes and the second-byte bounds that rule out overlong forms, surrogates and
 * values above U+10FFFF.
 */
#include "base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace base {

std::size_t first_invalid_utf8(std::string_view text) noexcept {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    const auto* p = begin;
    while (p < end) {
        // Runs of ASCII 8 bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // Each byte's top bit is set only in a non-ASCII byte; the byte-by-byte branches below
            // handle that word.
            if ((w & 0x8080808080808080ULL) != 0) break;
            p += 8;
        }
        if (p == end) break;
        const unsigned char b = *p;
        // A truncated or malformed sequence is reported at its lead byte, not at the bad
        // continuation: "a\xC3" gives 1.
        const auto invalid = static_cast<std::size_t>(p - begin);
        if (b < 0x80) {
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (end - p < 2 || !continuation(p[1])) return invalid;
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (end - p < 3 || !continuation(p[1]) || !continuation(p[2])) return invalid;
            if (b == 0xE0 && p[1] < 0xA0) return invalid;   // overlong
            if (b == 0xED && p[1] >= 0xA0) return invalid;  // surrogate
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (end - p < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return invalid;
            if (b == 0xF0 && p[1] < 0x90) return invalid;  // overlong
            if (b == 0xF4 && p[1] >= 0x90) return invalid;  // above U+10FFFF
            p += 4;
        } else {
            // Stray continuation bytes (0x80..0xBF), 0xC0, 0xC1 and 0xF5..0xFF end up here.
            return invalid;
        }
    }
    return std::string_view::npos;
}

std::size_t encode_utf8(char32_t cp, char* out) noexcept {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        // U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace base
