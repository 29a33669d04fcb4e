// Lets text-keyed hash maps be searched with a std::string_view without
// building a std::string first.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace hm {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

}  // namespace hm
