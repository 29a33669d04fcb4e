// The two lists of a policy-step answer that grow with the number of
// policies, "policies_evaluated" and "policy_results". They are written
// straight into the answer's buffer when the answer is written, from the
// results and the fragments their policies wrote when they loaded.
#pragma once

#include <memory>

#include "core/authz/policy_evaluation.hpp"
#include "core/json/value.hpp"
#include "core/policy/policy_snapshot.hpp"

namespace hm::authz {

// A request's evaluation with the snapshot that holds its results' policies.
struct EvaluatedPolicies {
    std::shared_ptr<const policy::PolicySnapshot> snapshot;
    PolicyEvaluation evaluation;
};

// The ids of the policies evaluated, as a JSON array.
[[nodiscard]] json::Value policies_evaluated_json(std::shared_ptr<const EvaluatedPolicies> evaluated);

// Every result, as a JSON array of objects.
[[nodiscard]] json::Value policy_results_json(std::shared_ptr<const EvaluatedPolicies> evaluated);

}  // namespace hm::authz
