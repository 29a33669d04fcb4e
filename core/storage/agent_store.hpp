// Where the engine looks up the agents that act as principals.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/json/uuid.hpp"
#include "core/models/agent.hpp"
#include "core/models/authz_error.hpp"

namespace hm::storage {

class AgentStore {
public:
    virtual ~AgentStore() = default;

    [[nodiscard]] virtual Result<std::optional<Agent>> get_agent(std::string_view id) const = 0;
    // An agent of `tenant` (by the default-tenant rule) with exactly this
    // slug; the first stored of them when several share it (an update keeps
    // an agent's place, a deleted agent created again comes last).
    [[nodiscard]] virtual Result<std::optional<Agent>> find_agent_by_slug(std::string_view slug, Uuid tenant) const = 0;
    [[nodiscard]] virtual Result<std::vector<Agent>> list_agents() const = 0;
    // Fails with EntityAlreadyExists when the id is taken; the stored agent stays.
    virtual Result<Agent> create_agent(Agent agent) = 0;
    // Fails with EntityNotFound when the id is not stored; never creates.
    virtual Result<Agent> update_agent(Agent agent) = 0;
    virtual Result<bool> delete_agent(std::string_view id) = 0;
    [[nodiscard]] virtual Result<std::vector<Agent>> list_agents_by_owner(std::string_view owner) const = 0;
    // Agents whose `tenant_id` text is exactly `tenant_id` (no default-tenant rule).
    [[nodiscard]] virtual Result<std::vector<Agent>> list_agents_by_tenant_id(std::string_view tenant_id) const = 0;
    [[nodiscard]] Result<bool> agent_exists(std::string_view id) const;

protected:
    AgentStore() = default;
    AgentStore(const AgentStore&) = default;
    AgentStore& operator=(const AgentStore&) = default;
};

}  // namespace hm::storage
