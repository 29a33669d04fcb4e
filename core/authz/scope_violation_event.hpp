// The lineage event that records a call outside a run's granted scope.
#pragma once

#include <optional>
#include <string_view>

#include "core/models/authz_error.hpp"
#include "core/subagent_attenuation/requested_scope.hpp"
#include "core/subagent_attenuation/run_handle.hpp"
#include "core/subagent_attenuation/scope_violation.hpp"
#include "core/lineage/lineage_event.hpp"

namespace hm::authz {

// A scope_violation_observed event for `handle`: the reason cut to 512 bytes
// and cleaned of control characters ("scope_violation_observed" when nothing
// is left), the tenant text or else the handle's, source "hm-vesk.spawn_handler".
[[nodiscard]] Result<lineage::LineageEvent> scope_violation_event(const subagent::RunHandle& handle,
                                                                  subagent::RequestedScope attempted,
                                                                  const subagent::ScopeViolation& violation,
                                                                  std::optional<std::string_view> tenant,
                                                                  std::string_view execution_id);

}  // namespace hm::authz
