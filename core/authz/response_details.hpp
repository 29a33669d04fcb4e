// The details object of a response that reached the policy step.
#pragma once

#include <optional>
#include <vector>

#include "core/authz/policy_evaluation.hpp"
#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/policy/enforcement_annotations.hpp"

namespace hm::authz {

struct DetailsInput {
    const AuthorizationRequest& request;
    const json::Value& context;  // as enriched
    const PolicyEvaluation& evaluation;
    const std::optional<policy::Obligations>& obligations;  // merged, for an Allow
};

// principal, action, resource, context, evaluation_time_ms, policies_evaluated,
// policy_results, intent, and obligations when there are merged ones.
[[nodiscard]] json::Object policy_step_details(const DetailsInput& input);

// {"objective", "category", "risk_level", "has_justification", "human_approved"}, or null.
[[nodiscard]] json::Value intent_summary(const std::optional<IntentDeclaration>& intent);

}  // namespace hm::authz
