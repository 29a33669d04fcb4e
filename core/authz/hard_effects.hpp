// The hard enforcement effects: terminate, quarantine, sever_subtree and
// revoke end the run or act on the agent, and replace the response's
// decision and reason.
#pragma once

#include <string>

#include "core/authz/effect_context.hpp"
#include "core/authz/enforcement_outcome.hpp"
#include "core/policy/enforcement_annotations.hpp"

namespace hm::authz {

// Applies `effect` (one of the four hard effects) for `policy_id`. Never
// fails: what could not be done is said in the message and the outcome.
// This engine has neither a run-handle registry nor an anomaly cache, so a
// sever is never performed and no quarantine mark is written.
[[nodiscard]] HardEffectOutcome apply_hard_effect(const EffectContext& effect, std::string policy_id,
                                                  policy::EnforcementEffect effect_kind);

}  // namespace hm::authz
