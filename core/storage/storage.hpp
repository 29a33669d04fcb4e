// The engine's stores, travelling together as one value. Built once and
// never changed; holders copy a member's handle to keep a store past a call.
#pragma once

#include <memory>

#include "core/storage/activatable_record_store.hpp"
#include "core/storage/agent_store.hpp"
#include "core/storage/goal_store.hpp"
#include "core/storage/json_value_store.hpp"
#include "core/storage/pair_list_store.hpp"
#include "core/storage/policy_store.hpp"
#include "core/storage/revocable_record_store.hpp"
#include "core/storage/run_scope_store.hpp"
#include "core/storage/session_store.hpp"
#include "core/storage/user_store.hpp"

namespace hm::storage {

struct Storage {
    std::shared_ptr<PolicyStore> policy_store;
    std::shared_ptr<UserStore> user_store;
    std::shared_ptr<AgentStore> agent_store;
    std::shared_ptr<GoalStore> goal_store;
    std::shared_ptr<PairListStore> pair_list_store;
    std::shared_ptr<RevocableRecordStore> revocable_record_store;
    std::shared_ptr<ActivatableRecordStore> activatable_record_store;
    std::shared_ptr<RunScopeStore> run_scope_store;
    std::shared_ptr<JsonValueStore> json_value_store;
    std::shared_ptr<SessionStore> session_store;
};

// Every store empty and in memory.
[[nodiscard]] Storage make_in_memory_storage();

}  // namespace hm::storage
