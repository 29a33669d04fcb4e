// The lineage events the authorize road records for its answers.
#pragma once

#include <optional>
#include <string_view>

#include "core/authz/policy_evaluation.hpp"
#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/lineage/lineage_event.hpp"
#include "core/lineage/lineage_publisher.hpp"

namespace hm::authz {

// Hands `event` to the publisher and waits for it; the outcome is not looked
// at, so recording can never change an answer.
void publish_event(lineage::LineagePublisher& publisher, const lineage::LineageEvent& event);

// Records the "Deny" of a check that ended the road before policy evaluation.
void emit_decision_event(lineage::LineagePublisher& publisher, const AuthorizationRequest& request,
                         std::string_view execution_id, std::string_view reason);

// What the final decision event records besides the request.
struct FinalDecision {
    std::string_view execution_id;
    std::string_view decision;
    std::string_view reason;
    const PolicyEvaluation& evaluation;
    const json::Value& context;  // as enriched
    const std::optional<IntentValidationResult>& intent_validation;
};

// Records the answer of a request that reached the end of the road.
void emit_final_decision_event(lineage::LineagePublisher& publisher, const AuthorizationRequest& request,
                               const FinalDecision& final_decision);

}  // namespace hm::authz
