// One sub-agent run: who holds it, who spawned it, where it sits in the run
// tree and the scope within which it may act.
#pragma once

#include <optional>
#include <string>

#include "core/json/datetime.hpp"
#include "core/json/uuid.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"

namespace hm::subagent {

struct RunHandle {
    Uuid run_handle_id;
    // The edge descendant walks follow. A handle that names itself has no
    // parent in the tree.
    Uuid parent_handle_id;
    Uuid agent_id;         // the only agent that may present this handle
    Uuid parent_agent_id;  // the agent that spawned the run: who delegated authority
    std::string tenant_id;
    std::optional<Uuid> tenant_uuid;  // when absent, readers parse tenant_id instead
    GrantedScope granted_scope;       // only ever narrowed after issue
    std::optional<std::string> label;  // free text from the spawner, carried along
    Instant issued_at;

    friend bool operator==(const RunHandle&, const RunHandle&) = default;
};

}  // namespace hm::subagent
