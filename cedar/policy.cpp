/*
 * Looks up an annotation value by scanning the body's annotations in source order.
 */
#include "cedar/policy.hpp"

namespace cedar {

std::optional<std::string_view> Policy::annotation(std::string_view key) const noexcept {
    for (const auto& a : body_->annotations)
        if (a.key == key) return std::string_view(a.value);
    return std::nullopt;
}

}  // namespace cedar
