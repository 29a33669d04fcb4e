// A registered agent with its trust state, as the agent store keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"

namespace hm {

enum class TrustState : std::uint8_t { Unverified = 0, Trusted = 1, Quarantined = 2, Revoked = 3 };

// "unverified", "trusted", "quarantined" or "revoked".
[[nodiscard]] std::string_view trust_state_text(TrustState state) noexcept;

// A credential the agent presents.
struct AgentCredential {
    std::string kind;
    std::optional<std::string> issuer;
    std::string value;
    friend bool operator==(const AgentCredential&, const AgentCredential&) = default;
};

// A service endpoint the agent is reachable at.
struct AgentEndpoint {
    std::string name;
    std::string url;
    std::optional<std::string> protocol;
    std::optional<std::string> auth_scheme;
    std::optional<std::string> description;
    friend bool operator==(const AgentEndpoint&, const AgentEndpoint&) = default;
};

// How the agent may delegate to sub-agents.
struct AgentDelegationPolicy {
    std::optional<std::string> mode;
    std::vector<std::string> allowed_delegates;
    std::vector<std::string> denied_delegates;
    std::optional<std::string> max_depth;
    std::optional<std::string> notes;
    friend bool operator==(const AgentDelegationPolicy&, const AgentDelegationPolicy&) = default;
};

// One argument constraint of a tool grant.
struct ToolArgumentRule {
    std::string argument;
    std::string pattern;
    std::optional<std::string> description;
    friend bool operator==(const ToolArgumentRule&, const ToolArgumentRule&) = default;
};

// A tool the agent may call, with the constraints on its use.
struct AgentToolGrant {
    std::string tool;
    std::vector<std::string> actions;
    std::vector<ToolArgumentRule> argument_rules;
    std::vector<std::string> resources;
    std::string granted_by;
    std::string reason;
    bool requires_approval = false;
    friend bool operator==(const AgentToolGrant&, const AgentToolGrant&) = default;
};

struct Agent {
    std::string id;
    std::string slug;  // unique per tenant; the second way to find an agent
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> provider;
    std::optional<std::string> model;
    std::vector<std::string> capabilities;
    std::optional<std::string> owner;
    std::optional<std::string> tenant_id;  // read through tenant_of()
    std::vector<std::string> allowed_tools;
    json::Value metadata;
    std::vector<AgentCredential> credentials;
    std::vector<AgentEndpoint> endpoints;
    std::optional<AgentDelegationPolicy> delegation_policy;
    std::vector<AgentToolGrant> tool_grants;
    std::optional<std::string> authority_class;
    std::optional<std::int64_t> max_tokens;
    std::optional<std::int64_t> max_tokens_per_day;
    std::int32_t rate_limit_per_minute = 0;
    std::int32_t max_concurrent_sessions = 0;
    std::int64_t trust_level = 0;
    TrustState trust_state = TrustState::Unverified;
    Instant created_at;
    Instant updated_at;
    // True selects greenfield intent enforcement; absent leaves the default.
    std::optional<bool> greenfield_intent_enforcement;
    bool active = true;

    friend bool operator==(const Agent&, const Agent&) = default;
};

}  // namespace hm
