#include "core/authz/final_decision.hpp"

namespace hm::authz {

DecisionAndReason final_decision(DecisionAndReason evaluated, const EnforcementOutcome& outcome) {
    if (outcome.hard) return {std::string(outcome.hard->decision), outcome.hard->message};
    if (outcome.gate) return {"Deny", outcome.gate->reason};
    if (outcome.allow_downgrade) return {"Allow", outcome.allow_downgrade->reason};
    if (const auto& refused = outcome.downgrade_refused) {
        std::string reason = "Downgrade to Allow refused (";
        reason.append(refused->code).append("): ").append(refused->detail);
        return {"Deny", std::move(reason)};
    }
    return evaluated;
}

}  // namespace hm::authz
