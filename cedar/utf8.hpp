// UTF-8 validation of text handed to the parser.
#pragma once

#include <cstddef>
#include <string_view>

namespace cedar {

// Offset of the first byte that is not part of a well-formed UTF-8 sequence
// (no overlongs, surrogates or code points past 10FFFF), or npos.
[[nodiscard]] std::size_t first_invalid_utf8(std::string_view text) noexcept;

}  // namespace cedar
