/*
 * Keeps users in one locked map keyed by id and serves them as copies. list_tenant_users builds a
 * sorted page of one tenant's users, and get_tenant_user hides users of other tenants. Both
 * compare tenants through tenant_of, whereas list_users_by_tenant_id compares the raw tenant_id
 * text.
 */
#include "core/storage/in_memory_user_store.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/models/tenant.hpp"
#include "core/storage/unicode_lowercase.hpp"

namespace hm::storage {

Result<std::optional<User>> InMemoryUserStore::get_user(std::string_view id) const {
    return users_.find(id);
}

Result<std::vector<User>> InMemoryUserStore::list_users() const {
    return users_.copy_all();
}

Result<User> InMemoryUserStore::create_user(User user) {
    if (!users_.insert_new(user.id, user))
        return std::unexpected(AuthzError(ErrorKind::EntityAlreadyExists, "User '" + user.id + "' already exists"));
    return user;
}

Result<User> InMemoryUserStore::update_user(User user) {
    if (!users_.replace_existing(user.id, user))
        return std::unexpected(AuthzError(ErrorKind::EntityNotFound, "User '" + user.id + "' not found"));
    return user;
}

Result<bool> InMemoryUserStore::delete_user(std::string_view id) {
    return users_.erase(id);
}

Result<std::vector<User>> InMemoryUserStore::list_users_by_tenant_id(std::string_view tenant_id) const {
    // Users with no tenant_id never match, even when the argument is empty.
    return users_.copy_if([&](const User& user) { return user.tenant_id && *user.tenant_id == tenant_id; });
}

Result<TenantUserPage> InMemoryUserStore::list_tenant_users(Uuid tenant, std::uint32_t limit,
                                                            std::uint32_t offset) const {
    return users_.read([&](const auto& users) {
        // Sort keys and pointers only: a small page of a large tenant copies few users.
        struct Entry {
            std::string sort_name;
            const User* user;
        };
        std::vector<Entry> members;
        for (const auto& [id, user] : users)
            if (tenant_of(user.tenant_id) == tenant) members.push_back({to_lower_full(user.name), &user});
        // Sorts by the fully lower-cased name, then by id, so equal names still give one fixed
        // order across processes and pages.
        std::sort(members.begin(), members.end(), [](const Entry& a, const Entry& b) {
            if (a.sort_name != b.sort_name) return a.sort_name < b.sort_name;
            return a.user->id < b.user->id;
        });

        TenantUserPage page;
        page.total = members.size();
        // The page holds at most the smaller of limit and kMaxTenantPage users, and limit 0 gives
        // none. An offset at or past the member count gives an empty page, while total still
        // counts every member. With 25 members and offset 20, at most five users come back.
        const std::size_t page_size = std::min(limit, kMaxTenantPage);
        for (std::size_t i = offset; i < members.size() && page.users.size() < page_size; ++i)
            page.users.push_back(*members[i].user);
        return page;
    });
}

Result<std::optional<User>> InMemoryUserStore::get_tenant_user(std::string_view id, Uuid tenant) const {
    return users_.read([&](const auto& users) -> std::optional<User> {
        auto it = users.find(id);
        // A user of another tenant gets the same answer as a missing one, so the reply does not
        // show that the id exists.
        if (it == users.end() || tenant_of(it->second.tenant_id) != tenant) return std::nullopt;
        return it->second;
    });
}

}  // namespace hm::storage
