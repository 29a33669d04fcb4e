// The policy store that lives in process memory.
#pragma once

#include "core/storage/policy_store.hpp"
#include "core/storage/record_map.hpp"

namespace hm::storage {

// In this store list_active_policies returns every stored policy regardless of its flag, just as
// list_policies does.
class InMemoryPolicyStore final : public PolicyStore {
public:
    InMemoryPolicyStore() = default;

    [[nodiscard]] Result<std::optional<Policy>> get_policy(std::string_view id) const override;
    [[nodiscard]] Result<std::vector<Policy>> list_policies() const override;
    [[nodiscard]] Result<std::vector<Policy>> list_active_policies() const override;
    Result<Policy> create_policy(Policy policy) override;
    Result<Policy> update_policy(Policy policy) override;
    Result<bool> delete_policy(std::string_view id) override;

private:
    // Keyed by policy id; update_policy reports a missing id as PolicyNotFound, with only the id
    // as its message.
    RecordMap<Policy> policies_;  // keyed by policy id
};

}  // namespace hm::storage
