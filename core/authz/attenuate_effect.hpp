// The attenuate effect: an attenuating policy that denied a request narrows
// the tools of the caller's sub-agent run instead, and only a run that was
// narrowed lets its Deny become an Allow.
#pragma once

#include <string_view>
#include <vector>

#include "core/authz/enforcement_step.hpp"
#include "core/authz/enforcement_outcome.hpp"
#include "core/authz/policy_evaluation.hpp"

namespace hm::authz {

inline constexpr std::string_view kAttenuateNoTarget = "attenuate declared without a parseable narrowed-scope target";
inline constexpr std::string_view kAttenuateNoRunHandle = "attenuate with no run handle to narrow";

// One outcome per Deny-determining attenuate policy, by policy id: the run
// handle the request names is narrowed when the caller owns it and the cut
// takes authority away. Without a run-handle registry nothing is narrowed and
// the Deny stays.
[[nodiscard]] std::vector<AttenuationOutcome> apply_attenuate(const EnforcementStep& step,
                                                              const std::vector<PolicyResult>& results);

}  // namespace hm::authz
