// Payloads of the events this engine builds: the decision of every request,
// a run's scope violation and the governance actions of enforcement effects.
// Members are declared in the order their JSON forms write them; an absent
// optional is left out, and so is a list marked below as left out when empty.
// Every member has an initializer, so a builder names only what it fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/uuid.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/requested_scope.hpp"
#include "core/subagent_attenuation/scope_dimension.hpp"
#include "core/lineage/event_kind.hpp"

namespace hm::lineage {

struct PolicyDecisionMade {
    static constexpr EventKind event_kind = EventKind::PolicyDecisionMade;
    std::string principal{};
    std::string action{};
    std::string resource{};
    std::string decision{};
    std::optional<std::string> reason{};
    std::vector<std::string> policies_evaluated{};  // left out when empty
    std::vector<std::string> policies_matched{};    // left out when empty
    std::optional<std::string> determining_policy{};
    std::optional<std::string> trust_state{};
    std::optional<std::string> delegation_chain_id{};
    std::optional<bool> intent_aligned{};
    std::optional<std::uint64_t> evaluation_ms{};
    std::optional<std::string> enforcement_point{};
    friend bool operator==(const PolicyDecisionMade&, const PolicyDecisionMade&) = default;
};

struct ScopeViolationObserved {
    static constexpr EventKind event_kind = EventKind::ScopeViolationObserved;
    Uuid parent_agent_id{};
    std::optional<Uuid> child_agent_id{};
    subagent::RequestedScope attempted_scope{};
    subagent::GrantedScope parent_effective_scope{};
    std::vector<subagent::ScopeDimension> violations{};  // order and duplicates kept
    std::string reason{};
    std::optional<subagent::ReasonCode> reason_code{};
    std::optional<std::uint32_t> observed_depth{};
    std::optional<std::uint32_t> max_delegation_depth{};
    friend bool operator==(const ScopeViolationObserved&, const ScopeViolationObserved&) = default;
};

// Revoke, escalate and observe record the same facts; the kind tells them apart.
template <EventKind Kind>
struct GovernanceNotice {
    static constexpr EventKind event_kind = Kind;
    std::string tenant_id{};
    std::string agent_id{};
    std::string policy_id{};
    std::string reason{};
    friend bool operator==(const GovernanceNotice&, const GovernanceNotice&) = default;
};

using AgentTrustRevokeRequested = GovernanceNotice<EventKind::AgentTrustRevokeRequested>;
using GovernanceEscalationRaised = GovernanceNotice<EventKind::GovernanceEscalationRaised>;
using GovernancePolicyObserved = GovernanceNotice<EventKind::GovernancePolicyObserved>;

struct GovernanceScopeAttenuated {
    static constexpr EventKind event_kind = EventKind::GovernanceScopeAttenuated;
    std::string tenant_id{};
    std::string agent_id{};
    std::string policy_id{};
    std::string run_handle_id{};
    std::vector<std::string> narrowed_tools{};
    std::string reason{};
    friend bool operator==(const GovernanceScopeAttenuated&, const GovernanceScopeAttenuated&) = default;
};

struct GovernanceSubtreeSevered {
    static constexpr EventKind event_kind = EventKind::GovernanceSubtreeSevered;
    std::string tenant_id{};
    std::string agent_id{};
    std::string policy_id{};
    std::optional<std::string> root_run_handle_id{};
    bool severed = false;
    std::uint32_t descendants_severed = 0;
    std::optional<std::string> failure{};
    std::string reason{};
    friend bool operator==(const GovernanceSubtreeSevered&, const GovernanceSubtreeSevered&) = default;
};

}  // namespace hm::lineage
