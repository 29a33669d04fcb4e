/*
 * Builds three helpers on the virtual reads: the name lookup filters list_active_policies, the
 * existence check asks get_policy, and the count sizes list_policies. Each passes a read failure
 * straight through.
 */
#include "core/storage/policy_store.hpp"

#include <algorithm>

namespace hm::storage {

Result<std::vector<Policy>> PolicyStore::list_policies_by_name(std::string_view name) const {
    auto policies = list_active_policies();
    if (!policies) return std::unexpected(std::move(policies.error()));
    // The match is exact and case-sensitive.
    std::erase_if(*policies, [&](const Policy& policy) { return policy.name != name; });
    return policies;
}

Result<bool> PolicyStore::policy_exists(std::string_view id) const {
    auto policy = get_policy(id);
    if (!policy) return std::unexpected(std::move(policy.error()));
    return policy->has_value();
}

Result<std::size_t> PolicyStore::count_policies() const {
    auto policies = list_policies();
    if (!policies) return std::unexpected(std::move(policies.error()));
    return policies->size();
}

}  // namespace hm::storage
