// UTF-8 helpers of the reader.
#pragma once

#include <cstddef>
#include <string_view>

namespace hm::json {

// Writes the UTF-8 form of a code point (at most U+10FFFF, not a surrogate)
// at `out`, which has room for 4 bytes; returns its length.
std::size_t encode_utf8(unsigned code_point, char* out) noexcept;

// Whether `text` is well-formed UTF-8: shortest forms only, no surrogates,
// nothing above U+10FFFF.
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

}  // namespace hm::json
