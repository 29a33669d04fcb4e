/*
 * Builds the all-in-memory Storage with one fresh store of each kind. Each store sits behind a
 * shared handle, so every copy of the returned value reaches the same stores.
 */
#include "core/storage/storage.hpp"

#include "core/storage/in_memory_activatable_record_store.hpp"
#include "core/storage/in_memory_agent_store.hpp"
#include "core/storage/in_memory_goal_store.hpp"
#include "core/storage/in_memory_json_value_store.hpp"
#include "core/storage/in_memory_pair_list_store.hpp"
#include "core/storage/in_memory_policy_store.hpp"
#include "core/storage/in_memory_revocable_record_store.hpp"
#include "core/storage/in_memory_run_scope_store.hpp"
#include "core/storage/in_memory_session_store.hpp"
#include "core/storage/in_memory_user_store.hpp"

namespace hm::storage {

Storage make_in_memory_storage() {
    // Designated initializers must follow the member order of Storage. Each call makes new empty
    // stores, so two calls give two independent sets.
    return Storage{
        .policy_store = std::make_shared<InMemoryPolicyStore>(),
        .user_store = std::make_shared<InMemoryUserStore>(),
        .agent_store = std::make_shared<InMemoryAgentStore>(),
        .goal_store = std::make_shared<InMemoryGoalStore>(),
        .pair_list_store = std::make_shared<InMemoryPairListStore>(),
        .revocable_record_store = std::make_shared<InMemoryRevocableRecordStore>(),
        .activatable_record_store = std::make_shared<InMemoryActivatableRecordStore>(),
        .run_scope_store = std::make_shared<InMemoryRunScopeStore>(),
        .json_value_store = std::make_shared<InMemoryJsonValueStore>(),
        .session_store = std::make_shared<InMemorySessionStore>(),
    };
}

}  // namespace hm::storage
