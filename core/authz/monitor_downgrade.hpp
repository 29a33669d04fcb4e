// After a monitor-mode downgrade, the permits that granted the request bring
// their obligations into the Allow.
#pragma once

#include <string>
#include <vector>

#include "core/authz/policy_evaluation.hpp"
#include "core/policy/policy_snapshot.hpp"

namespace hm::authz {

inline constexpr std::string_view kMonitorPermitReason =
    "Permit satisfied; Cedar Deny downgraded to Allow by a monitor-mode forbid";

// For each granting permit, in order: the first result of that policy takes
// the permit's obligations (absent included); a permit without a result is
// appended as a non-applicable "Allow" entry carrying them. The evaluated
// policy list is not touched.
void attach_granting_permits(const policy::PolicySnapshot& loaded, const std::vector<std::string>& granting_permits,
                             std::vector<PolicyResult>& results);

}  // namespace hm::authz
