// The type part of an entity reference such as `Document::"doc-1"`.
#pragma once

#include <string_view>

namespace hm {

// The text before the first "::", or the whole text when it holds none.
// The result views into `reference`.
[[nodiscard]] constexpr std::string_view split_type_prefix(std::string_view reference) noexcept {
    const std::size_t separator = reference.find("::");
    return separator == std::string_view::npos ? reference : reference.substr(0, separator);
}

}  // namespace hm
