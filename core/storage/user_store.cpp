/*
 * Non-virtual helpers built on get_user, so every store shares them.
 */
#include "core/storage/user_store.hpp"

namespace hm::storage {

Result<std::optional<User>> UserStore::get_user_for_tenant(std::string_view id, std::string_view tenant_id) const {
    auto user = get_user(id);
    // Errors pass through, and a user with no tenant_id or a different one is reported as absent.
    if (user && *user && !((*user)->tenant_id && *(*user)->tenant_id == tenant_id)) user->reset();
    return user;
}

Result<bool> UserStore::user_exists(std::string_view id) const {
    auto user = get_user(id);
    if (!user) return std::unexpected(std::move(user.error()));
    return user->has_value();
}

}  // namespace hm::storage
