// The agents that delegated authority to a run: the walk up its ancestor
// run handles, for the trust check of everyone along the way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/json/uuid.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"

namespace hm::subagent {

// One delegating agent, copied from the handle it spawned.
struct ChainLink {
    std::string tenant_id;
    Uuid agent_id;  // the handle's parent_agent_id
    std::optional<Uuid> tenant_uuid;

    friend bool operator==(const ChainLink&, const ChainLink&) = default;
};

// Handles resolved at most per walk; a deeper ancestry cannot be vouched for.
inline constexpr std::size_t kDelegationChainBudget = 64;

// From the start handle upwards: one link per distinct spawning agent, in
// walk order. Stops at a root handle (which adds no link), at an invalidated
// or unknown handle, or at a handle already visited. Nothing at all when a
// handle on the way is Unavailable or the budget runs out first: the links
// gathered so far cannot be trusted to be the whole chain.
[[nodiscard]] std::optional<std::vector<ChainLink>> delegation_chain(const RunHandleRegistry& registry,
                                                                     const Uuid& start);

}  // namespace hm::subagent
