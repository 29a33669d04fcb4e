/*
 * Turns an agent principal into its registered agent record and decides whether authorization may
 * go on. resolve_agent_principal first tries a checked agent id through resolve_checked_id.
 * Otherwise it parses a looser agent reference, which counts only when unregistered agents are
 * allowed. Both paths look up through resolve_agent, which asks the store by id, then by slug
 * within the request's tenant, or by a slug that exactly one cached record holds; it writes
 * whatever it finds into the shared AgentCache. A found record must then belong to the request's
 * tenant and be trusted, else an EarlyDenial comes back.
 */
#include "core/authz/agent_resolution.hpp"

#include "core/authz/principal.hpp"
#include "core/authz/uuid_text.hpp"
#include "core/json/white_space.hpp"

namespace hm::authz {
namespace {

// Shared by the unresolved, wrong-tenant and malformed cases, so the denial alone does not tell
// them apart.
EarlyDenial not_resolved() {
    return {"Authorization denied: the agent principal does not resolve to a registered agent", "not_trusted",
            "agent_not_resolved"};
}

EarlyDenial not_trusted(const Agent& agent) {
    // The same state text goes into the reason and into the second field, so both always agree.
    const std::string_view state = trust_state_text(agent.trust_state);
    std::string reason = "Agent '";
    reason.append(agent.id).append("' has trust state '").append(state);
    reason.append("' \u2014 only trusted agents may be authorized");
    return {std::move(reason), std::string(state), "agent_not_trusted"};
}

std::optional<Agent> stored_agent(const storage::AgentStore& store, std::string_view id) {
    auto found = store.get_agent(id);
    // Any failed lookup, whether the id is missing or the store errs, reads as no record.
    if (!found) return std::nullopt;
    return std::move(*found);
}

std::optional<Agent> stored_agent_by_slug(const storage::AgentStore& store, std::string_view slug, Uuid tenant) {
    auto found = store.find_agent_by_slug(slug, tenant);
    if (!found) return std::nullopt;
    return std::move(*found);
}

// The id of the one cached agent with this slug; nothing when none or several share it.
std::optional<std::string> unique_cached_slug(const AgentCache& cache, std::string_view slug) {
    // The whole scan runs under the cache's read lock and is linear in the number of cached
    // agents.
    return cache.read([&](const auto& agents) -> std::optional<std::string> {
        const Agent* match = nullptr;
        for (const auto& [id, agent] : agents) {
            if (agent.slug != slug) continue;
            // A second match makes the slug ambiguous, so the scan stops at once and yields
            // nothing rather than picking one.
            if (match != nullptr) return std::nullopt;
            match = &agent;
        }
        if (match == nullptr) return std::nullopt;
        return match->id;
    });
}

void remember(AgentCache& cache, const Agent& agent) {
    // insert_or_assign replaces an older copy, so later slug scans see the record as last read
    // from the store.
    cache.write([&](auto& agents) { agents.insert_or_assign(agent.id, agent); });
}

// A record found under a tenant must belong to it; one found without needs no test.
bool belongs_to(const Agent& agent, const std::optional<Uuid>& tenant) {
    if (!tenant) return true;
    // A record with no tenant never belongs to a tenant-scoped request; the record's tenant text
    // is trimmed before it is compared as a UUID.
    return agent.tenant_id && parse_uuid_trimmed(*agent.tenant_id) == tenant;
}

std::expected<AgentOutcome, EarlyDenial> trust_check(Agent agent) {
    if (agent.trust_state != TrustState::Trusted) return std::unexpected(not_trusted(agent));
    return ResolvedAgent{std::move(agent)};
}

std::expected<AgentOutcome, EarlyDenial> resolve_checked_id(AgentDirectory directory, std::string_view id,
                                                            const std::optional<std::string>& request_tenant,
                                                            bool allow_unregistered) {
    std::optional<Uuid> tenant;
    if (!request_tenant) {
        // Without a tenant and without allow_unregistered, the id must be a UUID, so a bare slug
        // is refused before any lookup.
        if (!allow_unregistered && !Uuid::parse(id)) return std::unexpected(not_resolved());
    } else {
        tenant = parse_uuid_trimmed(*request_tenant);
        // With allow_unregistered, a malformed tenant is not refused: tenant stays empty, so the
        // lookup runs unscoped and belongs_to skips its test.
        if (!tenant && !allow_unregistered) return std::unexpected(not_resolved());
    }
    std::optional<Agent> agent = resolve_agent(directory, id, tenant);
    if (!agent) {
        if (!allow_unregistered) return std::unexpected(not_resolved());
        return UnresolvedAgent{};
    }
    if (!belongs_to(*agent, tenant)) return std::unexpected(not_resolved());
    return trust_check(std::move(*agent));
}

}  // namespace

std::optional<Agent> resolve_agent(AgentDirectory directory, std::string_view id, std::optional<Uuid> tenant) {
    std::optional<Agent> agent = stored_agent(directory.store, id);
    if (!agent) {
        // A tenant scopes the slug lookup to the store; only without one does the cache's
        // unique-slug scan come into play.
        if (tenant) {
            agent = stored_agent_by_slug(directory.store, id, *tenant);
        } else if (const auto cached_id = unique_cached_slug(directory.cache, id)) {
            // The cache only says which agent the slug meant; the store says
            // whether it still exists.
            agent = stored_agent(directory.store, *cached_id);
        }
    }
    // Every found record is cached, including ones the caller then denies for tenant or trust.
    if (agent) remember(directory.cache, *agent);
    return agent;
}

std::expected<AgentOutcome, EarlyDenial> resolve_agent_principal(AgentDirectory directory,
                                                                  const AuthorizationRequest& request,
                                                                  bool allow_unregistered) {
    if (const auto checked = agent_uid_checked(request.principal))
        return resolve_checked_id(directory, *checked, request.tenant_id, allow_unregistered);

    // An agent principal that failed the checked-id test is denied outright unless unregistered
    // agents are allowed.
    if (!allow_unregistered && is_agent_principal(request.principal)) return std::unexpected(not_resolved());
    const auto parsed = parse_agent_principal(request.principal);
    // Reached without allow_unregistered only for principals that are not agent principals, so
    // those pass on as NoAgent.
    if (!parsed || !allow_unregistered) return NoAgent{};
    // An agent reference whose id is empty or holds characters a checked id may not.
    const std::optional<Uuid> tenant = request.tenant_id ? parse_uuid_trimmed(*request.tenant_id) : std::nullopt;
    std::optional<Agent> agent = resolve_agent(directory, *parsed, tenant);
    if (!agent) return UnresolvedAgent{};
    // Holding the record to its tenant here too keeps an agent of one tenant
    // from answering for another.
    if (!belongs_to(*agent, tenant)) return std::unexpected(not_resolved());
    return trust_check(std::move(*agent));
}

std::optional<AgentUuids> resolve_agent_uuids(AgentDirectory directory, const json::Value& context,
                                              std::string_view principal) {
    const auto id = parse_agent_principal(principal);
    if (!id) return std::nullopt;
    const json::Object* members = context.if_object();
    if (members == nullptr) return std::nullopt;
    const std::string* tenant_text = nullptr;
    // agent.tenant_id wins over the top-level tenant_id; a non-string value there leaves
    // tenant_text null, so the top-level field is tried next.
    if (const json::Value* agent = members->find("agent"); agent != nullptr && agent->if_object() != nullptr) {
        if (const json::Value* tenant = agent->as_object().find("tenant_id")) tenant_text = tenant->if_string();
    }
    if (tenant_text == nullptr) {
        if (const json::Value* tenant = members->find("tenant_id")) tenant_text = tenant->if_string();
    }
    if (tenant_text == nullptr) return std::nullopt;
    const std::optional<Uuid> tenant = parse_uuid_trimmed(*tenant_text);
    if (!tenant) return std::nullopt;

    const std::string_view trimmed = trim_white_space(*id);
    if (trimmed.empty()) return std::nullopt;
    // A UUID-shaped id is taken as the agent UUID without consulting the store.
    if (auto agent_uuid = Uuid::parse(trimmed)) return AgentUuids{*tenant, *agent_uuid};
    // The slug lookup goes to the store directly; the cache's slug scan is not used here.
    std::optional<Agent> agent = stored_agent_by_slug(directory.store, trimmed, *tenant);
    if (!agent) return std::nullopt;
    remember(directory.cache, *agent);
    // The stored record's id must itself read as a UUID, else nothing is returned even though a
    // record was found.
    auto agent_uuid = Uuid::parse(trim_white_space(agent->id));
    if (!agent_uuid) return std::nullopt;
    return AgentUuids{*tenant, *agent_uuid};
}

}  // namespace hm::authz
