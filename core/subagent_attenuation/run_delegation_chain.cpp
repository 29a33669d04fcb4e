#include "core/subagent_attenuation/run_delegation_chain.hpp"

#include <algorithm>
#include <unordered_set>

namespace hm::subagent {

std::optional<std::vector<ChainLink>> delegation_chain(const RunHandleRegistry& registry, const Uuid& start) {
    std::vector<ChainLink> links;
    std::unordered_set<Uuid> visited{start};
    Uuid current = start;
    for (std::size_t budget = kDelegationChainBudget; budget > 0; --budget) {
        const RunHandleLookup found = registry.resolve_run_handle(current);
        if (found.unavailable()) return std::nullopt;
        const RunHandle* handle = found.live();
        if (handle == nullptr) return links;  // invalidated or unknown: the chain ends here
        if (registry.is_root_handle(current)) return links;

        const bool agent_listed = std::ranges::any_of(
            links, [&](const ChainLink& link) { return link.agent_id == handle->parent_agent_id; });
        if (!agent_listed)
            links.push_back(ChainLink{handle->tenant_id, handle->parent_agent_id, handle->tenant_uuid});

        if (!visited.insert(handle->parent_handle_id).second) return links;
        current = handle->parent_handle_id;
    }
    // The walk ran out before the chain did: the agents above were never
    // checked, so the chain cannot be vouched for.
    return std::nullopt;
}

}  // namespace hm::subagent
