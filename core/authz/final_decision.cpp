/*
 * Turns the decision Cedar evaluated into the response's decision by checking the enforcement
 * outcome's parts in a fixed priority and returning the first one that is set.
 */
#include "core/authz/final_decision.hpp"

namespace hm::authz {

DecisionAndReason final_decision(DecisionAndReason evaluated, const EnforcementOutcome& outcome) {
    if (outcome.hard) return {Decision::Deny, outcome.hard->message, outcome.hard->decision};
    if (outcome.gate) return {Decision::Deny, outcome.gate->reason};
    if (outcome.allow_downgrade) return {Decision::Allow, outcome.allow_downgrade->reason};
    if (const auto& refused = outcome.downgrade_refused) {
        std::string reason = "Downgrade to Allow refused (";
        // For example, code "no_granting_permit" with detail "x" gives "Downgrade to Allow refused
        // (no_granting_permit): x".
        reason.append(refused->code).append("): ").append(refused->detail);
        return {Decision::Deny, std::move(reason)};
    }
    return evaluated;
}

}  // namespace hm::authz
