#include "core/authz/governance_events.hpp"

#include "core/authz/decision_events.hpp"
#include "core/authz/governance_payload_checks.hpp"
#include "core/authz/principal.hpp"

namespace hm::authz {
namespace {

std::optional<std::string> string_member(const json::Value& context, std::string_view key) {
    const json::Object* members = context.if_object();
    if (members == nullptr) return std::nullopt;
    const json::Value* value = members->find(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->as_string();
}

// The agent text of the event header: the id of an agent reference, else the
// principal as written.
std::string event_agent_text(std::string_view principal) {
    const auto id = parse_agent_principal(principal);
    return std::string(id ? *id : principal);
}

}  // namespace

std::optional<AgentUuids> governance_agent(const EnforcementStep& step) {
    return resolve_agent_uuids(step.agents, step.context,
                               step.request.principal);
}

void publish_governance_event(const EnforcementStep& step, const AgentUuids& agent, lineage::EventPayload payload,
                              policy::EnforcementEffect effect) {
    // Every governance payload is about the tenant and the agent the lookup answered.
    std::visit(
        [&](auto& members) {
            if constexpr (requires { members.tenant_id = std::string(); members.agent_id = std::string(); }) {
                members.tenant_id = agent.tenant.to_string();
                members.agent_id = agent.agent.to_string();
            }
        },
        payload);
    if (!governance_payload_fits(payload)) return;
    auto event = lineage::LineageEvent::create(std::string(step.execution_id),
                                               event_agent_text(step.request.principal), std::move(payload));
    // Without an event id there is nothing to record; the effect stands.
    if (!event) return;
    event->tenant_id = agent.tenant.to_string();
    event->parent_execution_id = step.request.parent_execution_id;
    event->session_id = step.request.session_id;
    event->root_execution_id = string_member(step.context, "root_execution_id");
    event->set_source(lineage::governance_source(policy::effect_name(effect)));
    publish_event(step.publisher, *event);
}

}  // namespace hm::authz
