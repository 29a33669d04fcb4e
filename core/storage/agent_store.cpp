/*
 * Answers whether an agent exists by fetching it, passing on any lookup error.
 */
#include "core/storage/agent_store.hpp"

namespace hm::storage {

Result<bool> AgentStore::agent_exists(std::string_view id) const {
    auto agent = get_agent(id);
    if (!agent) return std::unexpected(std::move(agent.error()));
    return agent->has_value();
}

}  // namespace hm::storage
