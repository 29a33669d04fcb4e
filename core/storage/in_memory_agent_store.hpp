// The agent store that lives in process memory.
#pragma once

#include "core/storage/agent_store.hpp"
#include "core/storage/record_map.hpp"

namespace hm::storage {

class InMemoryAgentStore final : public AgentStore {
public:
    InMemoryAgentStore() = default;

    [[nodiscard]] Result<std::optional<Agent>> get_agent(std::string_view id) const override;
    [[nodiscard]] Result<std::optional<Agent>> find_agent_by_slug(std::string_view slug, Uuid tenant) const override;
    [[nodiscard]] Result<std::vector<Agent>> list_agents() const override;
    Result<Agent> create_agent(Agent agent) override;
    Result<Agent> update_agent(Agent agent) override;
    Result<bool> delete_agent(std::string_view id) override;
    [[nodiscard]] Result<std::vector<Agent>> list_agents_by_owner(std::string_view owner) const override;
    [[nodiscard]] Result<std::vector<Agent>> list_agents_by_tenant_id(std::string_view tenant_id) const override;

private:
    RecordMap<Agent, StoreOrder::kept> agents_;  // keyed by agent id; kept in order for the slug lookup
};

}  // namespace hm::storage
