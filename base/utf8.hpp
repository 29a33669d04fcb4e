// UTF-8 validation and encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace base {

// Offset of the first byte that does not start a well-formed sequence
// (shortest forms only, no surrogates, nothing above U+10FFFF), or npos.
[[nodiscard]] std::size_t first_invalid_utf8(std::string_view text) noexcept;

[[nodiscard]] inline bool is_valid_utf8(std::string_view text) noexcept {
    return first_invalid_utf8(text) == std::string_view::npos;
}

// Whether no byte is above 0x7F, by a few word loads that cover the text
// (overlapping where its length is not a multiple of theirs). Inline, for the
// short texts checked on every request, where a call would cost about as much
// as the test; a text that is not ASCII then goes to is_valid_utf8.
[[nodiscard]] inline bool is_ascii(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const auto load64 = [](const unsigned char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    };
    const auto load32 = [](const unsigned char* at) {
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        return word;
    };
    std::uint64_t bits = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) bits |= load64(p + i);
        bits |= load64(p + n - 8);
    } else if (n >= 4) {
        bits = load32(p) | load32(p + n - 4);
    } else if (n > 0) {
        bits = p[0] | p[n / 2] | p[n - 1];
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

// Writes the UTF-8 form of a code point (at most U+10FFFF, not a surrogate)
// at `out`, which has room for 4 bytes; returns its length.
std::size_t encode_utf8(char32_t code_point, char* out) noexcept;

inline void append_utf8(std::string& out, char32_t code_point) {
    char bytes[4];
    out.append(bytes, encode_utf8(code_point, bytes));
}

}  // namespace base
