// The lineage events that record what an enforcement effect did to an agent
// or its run: escalations, observations, revocations, severs and narrowing.
#pragma once

#include <optional>
#include <string>

#include "core/authz/agent_resolution.hpp"
#include "core/authz/enforcement_step.hpp"
#include "core/policy/enforcement_annotations.hpp"
#include "core/lineage/event_payload.hpp"

namespace hm::authz {

// The tenant and agent the request's principal stands for; nothing when the
// principal is not an agent reference or either cannot be established. May
// remember the agent record it found.
[[nodiscard]] std::optional<AgentUuids> governance_agent(const EnforcementStep& step);

// A revoke, escalate or observe payload about `agent`.
template <typename Notice>
[[nodiscard]] Notice governance_notice(const AgentUuids& agent, std::string policy_id, std::string reason) {
    Notice notice;
    notice.tenant_id = agent.tenant.to_string();
    notice.agent_id = agent.agent.to_string();
    notice.policy_id = std::move(policy_id);
    notice.reason = std::move(reason);
    return notice;
}

// Publishes `payload` (its tenant and agent members filled from `agent`) as
// the event of `effect`: header tenant, run, session and the source
// "hm-vesk.authz.<effect>". A payload that does not fit its kind, or an event
// that cannot be built, is dropped; the publisher's answer is not examined.
void publish_governance_event(const EnforcementStep& step, const AgentUuids& agent, lineage::EventPayload payload,
                              policy::EnforcementEffect effect);

}  // namespace hm::authz
