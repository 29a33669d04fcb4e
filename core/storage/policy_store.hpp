// Where the engine keeps the policies it has loaded.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/models/authz_error.hpp"
#include "core/models/policy.hpp"

namespace hm::storage {

class PolicyStore {
public:
    virtual ~PolicyStore() = default;

    [[nodiscard]] virtual Result<std::optional<Policy>> get_policy(std::string_view id) const = 0;
    [[nodiscard]] virtual Result<std::vector<Policy>> list_policies() const = 0;
    // The policies in use (the in-memory store answers with every policy).
    [[nodiscard]] virtual Result<std::vector<Policy>> list_active_policies() const = 0;
    // The policies of `list_active_policies` named exactly `name` (several may share a name).
    [[nodiscard]] Result<std::vector<Policy>> list_policies_by_name(std::string_view name) const;
    // Fails with EntityAlreadyExists when the id is taken; the stored policy stays.
    virtual Result<Policy> create_policy(Policy policy) = 0;
    // Fails with PolicyNotFound when the id is not stored; never creates.
    virtual Result<Policy> update_policy(Policy policy) = 0;
    // Whether a policy was removed.
    virtual Result<bool> delete_policy(std::string_view id) = 0;
    [[nodiscard]] Result<bool> policy_exists(std::string_view id) const;
    [[nodiscard]] Result<std::size_t> count_policies() const;

protected:
    PolicyStore() = default;
    PolicyStore(const PolicyStore&) = default;
    PolicyStore& operator=(const PolicyStore&) = default;
};

}  // namespace hm::storage
