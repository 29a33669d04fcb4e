// UTF-8 validation and encoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Offset of the first byte that does not start a well-formed sequence
// (shortest forms only, no surrogates, nothing above U+10FFFF), or npos.
[[nodiscard]] std::size_t first_invalid_utf8(std::string_view text) noexcept;

[[nodiscard]] inline bool is_valid_utf8(std::string_view text) noexcept {
    return first_invalid_utf8(text) == std::string_view::npos;
}

// Writes the UTF-8 form of a code point (at most U+10FFFF, not a surrogate)
// at `out`, which has room for 4 bytes; returns its length.
std::size_t encode_utf8(char32_t code_point, char* out) noexcept;

inline void append_utf8(std::string& out, char32_t code_point) {
    char bytes[4];
    out.append(bytes, encode_utf8(code_point, bytes));
}

}  // namespace base
