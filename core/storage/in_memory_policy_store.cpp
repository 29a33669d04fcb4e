#include "core/storage/in_memory_policy_store.hpp"

#include <utility>

namespace hm::storage {

Result<std::optional<Policy>> InMemoryPolicyStore::get_policy(std::string_view id) const {
    return policies_.find(id);
}

Result<std::vector<Policy>> InMemoryPolicyStore::list_policies() const {
    return policies_.copy_all();
}

// This store keeps no separate view of active policies: it answers with every
// stored policy, whatever its flag, as callers of the in-memory store expect.
Result<std::vector<Policy>> InMemoryPolicyStore::list_active_policies() const { return list_policies(); }

Result<Policy> InMemoryPolicyStore::create_policy(Policy policy) {
    if (!policies_.insert_new(policy.id, policy))
        return std::unexpected(AuthzError(ErrorKind::EntityAlreadyExists, "Policy '" + policy.id + "' already exists"));
    return policy;
}

Result<Policy> InMemoryPolicyStore::update_policy(Policy policy) {
    if (!policies_.replace_existing(policy.id, policy))
        return std::unexpected(AuthzError(ErrorKind::PolicyNotFound, policy.id));
    return policy;
}

Result<bool> InMemoryPolicyStore::delete_policy(std::string_view id) {
    return policies_.erase(id);
}

}  // namespace hm::storage
