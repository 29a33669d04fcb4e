// The metrics facade the authorization road counts through. A host that
// wants the counts installs a recorder; this engine installs none, so an
// increment costs nothing and is seen by no one.
#pragma once

#include <string_view>

namespace hm::metrics {

inline constexpr std::string_view kTarget = "hm_vesk::authz";

struct Label {
    std::string_view key;
    std::string_view value;
};

inline void increment_counter(std::string_view /*name*/, Label /*label*/) noexcept {}

}  // namespace hm::metrics
