/*
 * Trims white space and then tries a UUID; only if that fails is the exact text "default" taken as
 * the default tenant id.
 */
#include "core/authz/uuid_text.hpp"

#include "core/json/white_space.hpp"
#include "core/models/tenant.hpp"

namespace hm::authz {

std::optional<Uuid> parse_uuid_trimmed(std::string_view text) {
    const std::string_view trimmed = trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    if (auto parsed = Uuid::parse(trimmed)) return *parsed;
    if (trimmed == "default") return DEFAULT_TENANT_ID;
    return std::nullopt;
}

}  // namespace hm::authz
