// The user store that lives in process memory.
#pragma once

#include "core/storage/record_map.hpp"
#include "core/storage/user_store.hpp"

namespace hm::storage {

// Implements UserStore with a single map and no clock, so nothing here expires.
class InMemoryUserStore final : public UserStore {
public:
    InMemoryUserStore() = default;

    [[nodiscard]] Result<std::optional<User>> get_user(std::string_view id) const override;
    [[nodiscard]] Result<std::vector<User>> list_users() const override;
    Result<User> create_user(User user) override;
    Result<User> update_user(User user) override;
    Result<bool> delete_user(std::string_view id) override;
    [[nodiscard]] Result<std::vector<User>> list_users_by_tenant_id(std::string_view tenant_id) const override;
    [[nodiscard]] Result<TenantUserPage> list_tenant_users(Uuid tenant, std::uint32_t limit,
                                                           std::uint32_t offset) const override;
    [[nodiscard]] Result<std::optional<User>> get_tenant_user(std::string_view id, Uuid tenant) const override;

private:
    // An untracked RecordMap: list_users and list_users_by_tenant_id come back in hash order,
    // which differs between processes, while list_tenant_users sorts its own page.
    RecordMap<User> users_;  // keyed by user id
};

}  // namespace hm::storage
