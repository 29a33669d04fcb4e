// The details object of a response that reached the policy step.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/authz/enforcement_outcome.hpp"
#include "core/authz/policy_evaluation.hpp"
#include "core/authz/policy_results_json.hpp"
#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/policy/enforcement_annotations.hpp"

namespace hm::authz {

struct DetailsInput {
    const AuthorizationRequest& request;
    json::Value context;  // as enriched; it moves into the details
    std::shared_ptr<const EvaluatedPolicies> evaluated;
    const std::optional<policy::Obligations>& obligations;  // merged, for an Allow
    const EnforcementOutcome& enforcement;
    const std::optional<std::string>& approval_request_id;  // recorded by a gate
};

// principal, action, resource, context, evaluation_time_ms, policies_evaluated,
// policy_results, intent, then when there is something to say: obligations,
// quarantine, escalation_required with approval_request_id, enforcement.
[[nodiscard]] json::Object policy_step_details(DetailsInput input);

// {"objective", "category", "risk_level", "has_justification", "human_approved"}, or null.
[[nodiscard]] json::Value intent_summary(const std::optional<IntentDeclaration>& intent);

}  // namespace hm::authz
