// The context Cedar sees: the caller's context with every member only the
// server may state removed, and the server's own facts written in.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/authz/agent_resolution.hpp"
#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/models/intent_validation_result.hpp"

namespace hm::subagent {
class RunHandleRegistry;
}  // namespace hm::subagent

namespace hm::authz {

// Caller context keys that only the server may set, in the order they are stripped.
inline constexpr std::array<std::string_view, 21> kReservedContextKeys = {
    "trust_level", "trust_state", "execution_id", "parent_execution_id", "execution_depth", "session_id",
    "context_enriched_by", "agent_trust_state", "agent_trust_level", "authority_class", "intent_enforcement_mode",
    "proxy_enforced", "agent", "execution", "goal_action_count", "goal_max_actions", "allowed_intent_categories",
    "intent_aligned", "delegation_scope", "subject", "app",
};

inline constexpr std::string_view kDefaultAuthorityClass = "Constrained";

// Removes the reserved keys in table order, each removal moving the last
// member into the freed slot, and counts each key removed.
void strip_reserved_keys(json::Object& context);

// {"anomaly_score": 0, "quarantined": false, "last_anomaly_at": the epoch with
// a "+00:00" offset, "anomaly_override": false}, with room for `room` more members.
[[nodiscard]] json::Object default_anomaly_attributes(std::size_t room = 0);

// The scope of the live run the caller's context names under "run_handle_id":
// {"allowed_actions", "allowed_intents", "max_depth", "depth"}. Nothing without
// a registry, or when the id does not parse or its handle is not live.
[[nodiscard]] std::optional<json::Object> run_scope_context(const subagent::RunHandleRegistry* registry,
                                                            const json::Value& caller_context);

struct EnrichmentInput {
    const AuthorizationRequest& request;
    const std::string& execution_id;  // the request's, or the one made for it
    const AgentOutcome& agent;
    const std::optional<IntentValidationResult>& intent_validation;
    json::Object goal;  // goal_context's members
    std::optional<json::Object> run_scope = std::nullopt;  // run_scope_context's answer
};

// The enriched copy of the request's context. A context that is not an
// object is returned unchanged.
[[nodiscard]] json::Value enrich_context(EnrichmentInput input);

}  // namespace hm::authz
