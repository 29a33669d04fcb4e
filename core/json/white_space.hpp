// Unicode White_Space handling over UTF-8 text: trimming and splitting into
// whitespace tokens, as policy analysis and the settings readers need it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hm {

// Length in bytes of the White_Space character starting at `text[pos]`, or 0
// when the character there is not White_Space.
[[nodiscard]] std::size_t white_space_length(std::string_view text, std::size_t pos) noexcept;

// `text` without White_Space characters at either end.
[[nodiscard]] std::string_view trim_white_space(std::string_view text) noexcept;

// The maximal runs of non-White_Space characters, in text order.
[[nodiscard]] std::vector<std::string_view> white_space_tokens(std::string_view text);

}  // namespace hm
