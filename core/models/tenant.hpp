// Which tenant a stored record belongs to.
#pragma once

#include <optional>
#include <string>

#include "core/json/uuid.hpp"

namespace hm {

// The tenant of records that name none: 00000000-0000-0000-0000-000000000001.
inline constexpr Uuid DEFAULT_TENANT_ID{Uuid::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};

// The tenant of a record from its `tenant_id` text: absent, blank or exactly
// "default" (after trimming white space) is the default tenant; otherwise the
// trimmed text read as a UUID. Nothing when it is not a UUID: such a record
// belongs to no tenant and matches none.
[[nodiscard]] std::optional<Uuid> tenant_of(const std::optional<std::string>& tenant_id);

}  // namespace hm
