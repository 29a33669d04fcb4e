/*
 * Assembles the JSON details of a response that reached policy evaluation. policy_step_details
 * writes the members in a fixed order, moves the enriched context in, and uses intent_summary for
 * the intent member.
 */
#include "core/authz/response_details.hpp"

#include "core/authz/enforcement_json.hpp"
#include "core/models/json_forms.hpp"

namespace hm::authz {

json::Value intent_summary(const std::optional<IntentDeclaration>& intent) {
    // An absent intent gives JSON null, so the "intent" member is always present in the details.
    if (!intent) return nullptr;
    json::Object out;
    out.reserve(5);
    out.append_unique("objective", intent->objective);
    out.append_unique("category", intent->category.text());
    out.append_unique("risk_level", display_name(intent->risk_level));
    // Only whether a justification exists is reported, never its text.
    out.append_unique("has_justification", intent->justification.has_value());
    out.append_unique("human_approved", intent->human_approved);
    return out;
}

json::Object policy_step_details(DetailsInput input) {
    json::Object details;
    // 13 is the most members possible: eight are always present, plus obligations, quarantine, the
    // two escalation members and enforcement.
    details.reserve(13);
    details.append_unique("principal", input.request.principal);
    details.append_unique("action", input.request.action);
    details.append_unique("resource", input.request.resource);
    details.append_unique("context", std::move(input.context));
    // input.evaluated is dereferenced without a check, so callers must pass a non-null pointer.
    details.append_unique("evaluation_time_ms", input.evaluated->evaluation.evaluation_time_ms);
    details.append_unique("policies_evaluated", policies_evaluated_json(input.evaluated));
    details.append_unique("policy_results", policy_results_json(input.evaluated));
    details.append_unique("intent", intent_summary(input.request.intent));
    if (input.obligations) details.append_unique("obligations", input.obligations->to_json());
    const EnforcementOutcome& enforcement = input.enforcement;
    // Quarantine is reported only when hard enforcement carries one.
    if (enforcement.hard && enforcement.hard->quarantine)
        details.append_unique("quarantine", quarantine_json(*enforcement.hard->quarantine));
    // The two escalation members appear together, and only when a gate recorded an approval
    // request id.
    if (input.approval_request_id) {
        details.append_unique("escalation_required", true);
        details.append_unique("approval_request_id", *input.approval_request_id);
    }
    if (enforcement.shows_enforcement()) details.append_unique("enforcement", enforcement_json(enforcement));
    return details;
}

}  // namespace hm::authz
