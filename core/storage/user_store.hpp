// Where the engine looks up the users named by requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json/uuid.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/user.hpp"

namespace hm::storage {

// One page of a tenant's users, and how many users the tenant has in all.
struct TenantUserPage {
    std::vector<User> users;
    std::size_t total = 0;
};

class UserStore {
public:
    // The largest page list_tenant_users hands out.
    static constexpr std::uint32_t kMaxTenantPage = 200;

    virtual ~UserStore() = default;

    [[nodiscard]] virtual Result<std::optional<User>> get_user(std::string_view id) const = 0;
    [[nodiscard]] virtual Result<std::vector<User>> list_users() const = 0;
    // Fails with EntityAlreadyExists when the id is taken; the stored user stays.
    virtual Result<User> create_user(User user) = 0;
    // Fails with EntityNotFound when the id is not stored; never creates.
    virtual Result<User> update_user(User user) = 0;
    virtual Result<bool> delete_user(std::string_view id) = 0;
    // Users whose `tenant_id` text is exactly `tenant_id` (no default-tenant rule).
    [[nodiscard]] virtual Result<std::vector<User>> list_users_by_tenant_id(std::string_view tenant_id) const = 0;
    // The user, when its `tenant_id` text is exactly `tenant_id` (no default-tenant rule).
    [[nodiscard]] Result<std::optional<User>> get_user_for_tenant(std::string_view id, std::string_view tenant_id) const;
    // The tenant's users (by the default-tenant rule) ordered by lower-cased
    // name, then id; the page starts at `offset` and holds at most `limit`
    // users, never more than kMaxTenantPage.
    [[nodiscard]] virtual Result<TenantUserPage> list_tenant_users(Uuid tenant, std::uint32_t limit,
                                                                   std::uint32_t offset) const = 0;
    // The user, when it belongs to `tenant` by the default-tenant rule.
    [[nodiscard]] virtual Result<std::optional<User>> get_tenant_user(std::string_view id, Uuid tenant) const = 0;
    [[nodiscard]] Result<bool> user_exists(std::string_view id) const;

protected:
    UserStore() = default;
    UserStore(const UserStore&) = default;
    UserStore& operator=(const UserStore&) = default;
};

}  // namespace hm::storage
