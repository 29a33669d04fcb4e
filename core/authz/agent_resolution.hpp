// Resolving an agent principal to its registered record, and refusing agents
// that are not trusted.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "core/authz/deny_response.hpp"
#include "core/json/uuid.hpp"
#include "core/json/value.hpp"
#include "core/models/agent.hpp"
#include "core/models/authorization.hpp"
#include "core/models/locked.hpp"
#include "core/models/text_hash.hpp"
#include "core/storage/agent_store.hpp"

namespace hm::authz {

// Copies of the agent records found so far, by agent id. Grows with every
// resolution and is never pruned; only the slug scan reads it.
using AgentCache = Locked<std::unordered_map<std::string, Agent, TextHash, std::equal_to<>>>;

// The principal is not an agent reference this step reads.
struct NoAgent {};
// The principal is this registered, trusted agent.
struct ResolvedAgent {
    Agent agent;
};
// An agent reference that names no registered agent, let through.
struct UnresolvedAgent {};

using AgentOutcome = std::variant<NoAgent, ResolvedAgent, UnresolvedAgent>;

// The agent record of a Resolved outcome, else null.
[[nodiscard]] inline const Agent* resolved_agent(const AgentOutcome& outcome) noexcept {
    const auto* resolved = std::get_if<ResolvedAgent>(&outcome);
    return resolved != nullptr ? &resolved->agent : nullptr;
}

// Where agents are looked up: the store answers, the cache remembers.
struct AgentDirectory {
    const storage::AgentStore& store;
    AgentCache& cache;
};

// The agent stored under `id`; else, within a tenant, the agent with that
// slug; else, without one, the single cached agent with that slug as the
// store has it now. A found record is cached. Store errors count as no record.
[[nodiscard]] std::optional<Agent> resolve_agent(AgentDirectory directory, std::string_view id,
                                                 std::optional<Uuid> tenant);

// The agent step of the road. With `allow_unregistered`, an agent principal
// that names no registered agent is Unresolved; without it, it is denied.
// A record of another tenant, or one not trusted, is denied either way.
[[nodiscard]] std::expected<AgentOutcome, EarlyDenial> resolve_agent_principal(
    AgentDirectory directory, const AuthorizationRequest& request, bool allow_unregistered);

struct AgentUuids {
    Uuid tenant;
    Uuid agent;
    friend bool operator==(const AgentUuids&, const AgentUuids&) = default;
};

// The tenant (from the context's agent.tenant_id, else its tenant_id) and the
// agent (its id read as a UUID, else the id of the tenant's agent with that
// slug) of an agent reference principal.
[[nodiscard]] std::optional<AgentUuids> resolve_agent_uuids(AgentDirectory directory, const json::Value& context,
                                                            std::string_view principal);

}  // namespace hm::authz
