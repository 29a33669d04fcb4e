/*
 * Resolves a record's tenant id text to a UUID, treating absent, blank and "default" text as the
 * default tenant and unreadable text as none.
 */
#include "core/models/tenant.hpp"

#include "core/json/white_space.hpp"

namespace hm {

std::optional<Uuid> tenant_of(const std::optional<std::string>& tenant_id) {
    if (!tenant_id) return DEFAULT_TENANT_ID;
    const std::string_view trimmed = trim_white_space(*tenant_id);
    if (trimmed.empty() || trimmed == "default") return DEFAULT_TENANT_ID;
    auto parsed = Uuid::parse(trimmed);
    if (!parsed) return std::nullopt;
    return *parsed;
}

}  // namespace hm
