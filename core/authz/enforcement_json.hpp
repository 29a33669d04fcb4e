// The JSON that the response details carry about enforcement: the
// "enforcement" object and the "quarantine" record.
#pragma once

#include <vector>

#include "core/authz/enforcement_outcome.hpp"
#include "core/json/value.hpp"

namespace hm::authz {

// One object written member by member in the order hard effect, escalations,
// gate, allow downgrade, refusal, observations, attenuations; a member
// written again takes the new value and keeps its first place.
[[nodiscard]] json::Object enforcement_json(const EnforcementOutcome& outcome);

// {"policy_id", "reason"} for each escalation note, skipping other notes.
[[nodiscard]] json::Array policy_reasons_json(const std::vector<EffectNote>& notes);

// {"reason", "anomaly_score" (null when not finite), "contributing_features",
// "model_version" (null when none), "policy_id"}.
[[nodiscard]] json::Object quarantine_json(const QuarantineRecord& record);

}  // namespace hm::authz
