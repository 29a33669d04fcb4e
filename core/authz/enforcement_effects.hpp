// The enforcement step of a denied request: the effects that the policies
// behind the Deny name, computed as one outcome.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/authz/enforcement_step.hpp"
#include "core/authz/enforcement_outcome.hpp"
#include "core/authz/policy_evaluation.hpp"

namespace hm::authz {

struct EnforcementInput {
    const std::vector<PolicyResult>& results;
    // The intent validation errors joined, when the Deny also comes from them.
    const std::optional<std::string>& intent_failure;
};

// Run only for a Deny. Records escalations and observations, narrows run
// scopes, applies the most severe hard effect, gates for approval, or lets an
// observe or attenuate policy turn the Deny into an Allow when it is the sole
// reason for it and a permit grants the request. Never fails: a doubt keeps
// the Deny.
[[nodiscard]] EnforcementOutcome apply_enforcement_effects(const EnforcementStep& step, const EnforcementInput& input);

}  // namespace hm::authz
