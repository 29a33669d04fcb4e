// The hard enforcement effects: terminate, quarantine, sever_subtree and
// revoke end the run or act on the agent, and replace the response's
// decision and reason.
#pragma once

#include <string>

#include "core/authz/enforcement_step.hpp"
#include "core/authz/enforcement_outcome.hpp"
#include "core/policy/enforcement_annotations.hpp"

namespace hm::authz {

// Applies `effect` (one of the four hard effects) for `policy_id`. Never
// fails: what could not be done is said in the message and the outcome.
// The sever and the quarantine answer as for an absent run-handle registry and
// anomaly cache (the engine is assembled without both): no sever is performed
// and no quarantine mark is written, and the answers say so.
[[nodiscard]] HardEffectOutcome apply_hard_effect(const EnforcementStep& step, std::string policy_id,
                                                  policy::EnforcementEffect effect);

}  // namespace hm::authz
