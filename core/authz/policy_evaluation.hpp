// The policy step of the authorize road: Cedar's decision over the loaded
// policies, one result per selected policy, and the decision after intent.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/authz/policy_result.hpp"
#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/decision.hpp"
#include "core/policy/cedar_engine.hpp"
#include "core/policy/enforcement_annotations.hpp"

namespace hm::authz {

struct PolicyEvaluation {
    Decision cedar_decision = Decision::Deny;
    // The policies evaluated come first; enforcement may append more.
    std::vector<PolicyResult> results;
    std::size_t evaluated_count = 0;
    std::uint64_t evaluation_time_ms = 0;  // since the request arrived

    // The results of the policies evaluated, in the order they are listed.
    [[nodiscard]] std::span<const PolicyResult> evaluated() const noexcept { return {results.data(), evaluated_count}; }
};

// The three references as the request wrote them, the context as enriched
// for Cedar and the principal's attributes.
struct EvaluationInput {
    const AuthorizationRequest& request;
    const json::Value& context;
    const json::Value& principal_attributes;
    std::chrono::steady_clock::time_point request_start;
};

// Everything is read from `loaded`, the snapshot the request took.
[[nodiscard]] Result<PolicyEvaluation> evaluate_policies(const policy::CedarEngine& cedar,
                                                         const policy::PolicySnapshot& loaded,
                                                         const EvaluationInput& input);

struct DecisionAndReason {
    DecisionAndReason(Decision decision_, std::string reason_, std::string_view hard_decision_ = {})
        : decision(decision_), reason(std::move(reason_)), hard_decision(hard_decision_) {}

    Decision decision = Decision::Deny;
    std::string reason;
    // The decision of a hard effect that overrode a Deny ("Terminate", ...).
    std::string_view hard_decision;

    // The decision as the response writes it.
    [[nodiscard]] std::string_view text() const noexcept {
        return hard_decision.empty() ? decision_text(decision) : hard_decision;
    }
};

// The validation's errors joined with ", " when the intent failed validation
// (not valid, with at least one error); such an intent denies whatever Cedar decided.
[[nodiscard]] std::optional<std::string> intent_failure(const std::optional<IntentValidationResult>& validation);

// Cedar's decision adjusted by the intent validation result, when there is one.
[[nodiscard]] DecisionAndReason decide_after_intent(Decision cedar_decision,
                                                    const std::optional<IntentValidationResult>& validation);

// The obligations a response carries: for an Allow, those of every result
// merged in order (redact names in the order met, each once; the smaller
// max_items; log_values ANDed; extra obligations not merged), nothing when
// they hold no redact name, max_items or log_values; for any other decision
// nothing, and the results lose theirs.
[[nodiscard]] std::optional<policy::Obligations> response_obligations(Decision decision,
                                                                      std::vector<PolicyResult>& results);

}  // namespace hm::authz
