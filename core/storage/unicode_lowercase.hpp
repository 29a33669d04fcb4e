// Unicode's default full lower-case mapping of UTF-8 text, the one that
// orders users by name case-insensitively.
#pragma once

#include <string>
#include <string_view>

namespace hm::storage {

// Lower-cases every character by its full mapping (so U+0130 becomes "i"
// with a combining dot), and capital sigma by its context: final sigma at the
// end of a word, small sigma elsewhere. Bytes that are not well-formed UTF-8
// are copied unchanged.
[[nodiscard]] std::string to_lower_full(std::string_view text);

}  // namespace hm::storage
