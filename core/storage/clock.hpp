// The UTC clock the stores read for expiry and stamps. Injected so tests can
// stand still at a chosen instant; stores built without one read the system clock.
#pragma once

#include <functional>

#include "core/json/datetime.hpp"

namespace hm::storage {

using Clock = std::function<Instant()>;

[[nodiscard]] inline Clock system_clock() {
    return [] { return Instant::now(); };
}

}  // namespace hm::storage
