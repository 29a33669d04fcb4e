// Reading a UUID out of a tenant or agent id text.
#pragma once

#include <optional>
#include <string_view>

#include "core/json/uuid.hpp"

namespace hm::authz {

// The text trimmed of white space read as a UUID in any accepted form
// (simple, hyphenated, braced, URN); exactly "default" is the default tenant.
// Nothing for a blank text or anything else.
[[nodiscard]] std::optional<Uuid> parse_uuid_trimmed(std::string_view text);

}  // namespace hm::authz
