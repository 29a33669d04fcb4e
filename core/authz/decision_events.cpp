/*
 * Builds policy_decision_made lineage events and publishes them. emit_decision_event records an
 * early denial with a fixed "Deny" and its reason. emit_final_decision_event records the end of
 * authorize, including the policies evaluated and matched, the determining policy, intent
 * alignment and evaluation time. Both fill a shared header through fill_header and stop silently
 * when no event can be made. Publishing results are discarded, so recording never changes an
 * answer.
 */
#include "core/authz/decision_events.hpp"

#include "core/authz/principal.hpp"

namespace hm::authz {
namespace {

// Only a string member counts; a non-object context, a missing key or another type all give
// nothing.
std::optional<std::string> string_member(const json::Value& context, std::string_view key) {
    const json::Object* object = context.if_object();
    if (object == nullptr) return std::nullopt;
    const json::Value* value = object->find(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->as_string();
}

std::optional<std::string> enforcement_point_text(const AuthorizationRequest& request) {
    if (!request.enforced_at) return std::nullopt;
    return *request.enforced_at == EnforcementPoint::Gateway ? "gateway" : "secrets_broker";
}

// The header members every decision event takes from the request, with the
// run and tenant read from `context`.
void fill_header(lineage::LineageEvent& event, const AuthorizationRequest& request, const json::Value& context) {
    event.parent_execution_id = request.parent_execution_id;
    event.session_id = request.session_id;
    if (request.caller_claims) event.copy_claims(*request.caller_claims);
    // The run and tenant come from the context passed in: the caller's context for early denials,
    // the enriched one for final decisions.
    event.root_execution_id = string_member(context, "root_execution_id");
    event.tenant_id = string_member(context, "tenant_id");
    event.set_source(std::string(lineage::kAuthzSource));
}

}  // namespace

// The publish result is dropped on purpose, so a failed publish leaves the authorization answer
// unchanged.
void publish_event(lineage::LineagePublisher& publisher, const lineage::LineageEvent& event) {
    (void)publisher.publish(event);
}

void emit_decision_event(lineage::LineagePublisher& publisher, const AuthorizationRequest& request,
                         std::string_view execution_id, std::string_view reason) {
    auto event = lineage::LineageEvent::policy_decision_made(std::string(execution_id),
                                                             principal_agent_id(request.principal), request.principal,
                                                             request.action, request.resource, "Deny");
    // Without an event id there is nothing to record; the answer stands.
    if (!event) return;
    auto& payload = std::get<lineage::PolicyDecisionMade>(event->payload);
    payload.reason = std::string(reason);
    payload.enforcement_point = enforcement_point_text(request);
    // Early denials happen before enrichment, so the header reads the caller's raw context.
    fill_header(*event, request, request.context);
    publish_event(publisher, *event);
}

void emit_final_decision_event(lineage::LineagePublisher& publisher, const AuthorizationRequest& request,
                               const FinalDecision& final_decision) {
    auto event = lineage::LineageEvent::policy_decision_made(
        std::string(final_decision.execution_id), principal_agent_id(request.principal), request.principal,
        request.action, request.resource, std::string(final_decision.decision));
    if (!event) return;
    auto& payload = std::get<lineage::PolicyDecisionMade>(event->payload);
    payload.reason = std::string(final_decision.reason);
    const std::span<const PolicyResult> evaluated = final_decision.evaluation.evaluated();
    payload.policies_evaluated.reserve(evaluated.size());
    // Every evaluated policy id is listed, applicable or not.
    for (std::size_t i = 0; i < evaluated.size(); ++i) {
        fetch_ahead(evaluated, i);
        payload.policies_evaluated.emplace_back(evaluated[i].policy_id());
    }
    // Matched policies follow results order, and the first applicable one is the determining
    // policy. For [p1 not applicable, p2, p3], determining is p2 and matched is [p2, p3].
    for (const PolicyResult& result : final_decision.evaluation.results) {
        if (!result.applicable) continue;
        if (!payload.determining_policy) payload.determining_policy = std::string(result.policy_id());
        payload.policies_matched.emplace_back(result.policy_id());
    }
    payload.delegation_chain_id = string_member(final_decision.context, "delegation_chain_id");
    // intent_aligned stays unset when no intent validation ran.
    if (final_decision.intent_validation) payload.intent_aligned = final_decision.intent_validation->action_aligned;
    payload.evaluation_ms = final_decision.evaluation.evaluation_time_ms;
    payload.enforcement_point = enforcement_point_text(request);
    fill_header(*event, request, final_decision.context);
    publish_event(publisher, *event);
}

}  // namespace hm::authz
