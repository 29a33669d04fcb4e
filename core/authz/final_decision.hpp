// The response's decision and reason once the enforcement outcome is known.
#pragma once

#include "core/authz/enforcement_outcome.hpp"
#include "core/authz/policy_evaluation.hpp"

namespace hm::authz {

// First that applies: a hard effect's decision and message; a gate's Deny;
// an allow downgrade; a refused downgrade's Deny; else `evaluated` stands.
[[nodiscard]] DecisionAndReason final_decision(DecisionAndReason evaluated, const EnforcementOutcome& outcome);

}  // namespace hm::authz
