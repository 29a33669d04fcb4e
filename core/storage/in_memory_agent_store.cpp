/*
 * Keeps agents in an order-kept map keyed by id, and lookups and listings copy matching agents
 * out. create_agent and update_agent differ only in whether the id must be absent or already
 * present.
 */
#include "core/storage/in_memory_agent_store.hpp"

#include <utility>

#include "core/models/tenant.hpp"

namespace hm::storage {

Result<std::optional<Agent>> InMemoryAgentStore::get_agent(std::string_view id) const {
    return agents_.find(id);
}

Result<std::optional<Agent>> InMemoryAgentStore::find_agent_by_slug(std::string_view slug, Uuid tenant) const {
    return agents_.first_stored_if(
        [&](const Agent& agent) { return agent.slug == slug && tenant_of(agent.tenant_id) == tenant; });
}

Result<std::vector<Agent>> InMemoryAgentStore::list_agents() const {
    return agents_.copy_all();
}

Result<Agent> InMemoryAgentStore::create_agent(Agent agent) {
    if (!agents_.insert_new(agent.id, agent))
        return std::unexpected(AuthzError(ErrorKind::EntityAlreadyExists, "Agent '" + agent.id + "' already exists"));
    return agent;
}

Result<Agent> InMemoryAgentStore::update_agent(Agent agent) {
    if (!agents_.replace_existing(agent.id, agent))
        return std::unexpected(AuthzError(ErrorKind::EntityNotFound, "Agent '" + agent.id + "' not found"));
    return agent;
}

Result<bool> InMemoryAgentStore::delete_agent(std::string_view id) {
    return agents_.erase(id);
}

Result<std::vector<Agent>> InMemoryAgentStore::list_agents_by_owner(std::string_view owner) const {
    // Agents with no owner set never match any owner.
    return agents_.copy_if([&](const Agent& agent) { return agent.owner && *agent.owner == owner; });
}

Result<std::vector<Agent>> InMemoryAgentStore::list_agents_by_tenant_id(std::string_view tenant_id) const {
    // Likewise, agents without a tenant_id are left out.
    return agents_.copy_if([&](const Agent& agent) { return agent.tenant_id && *agent.tenant_id == tenant_id; });
}

}  // namespace hm::storage
