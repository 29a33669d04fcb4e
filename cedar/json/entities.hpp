// The entities JSON format: an array of {"uid", "attrs", "parents", "tags"}.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/json/value.hpp"
#include "cedar/entities.hpp"

namespace cedar {

// `uid` in either entity reference form; other members ignored, as Cedar
// does. Cedar requires `attrs` and `parents`; here a missing one means empty,
// which callers building entities by hand rely on.
// A list is refused for duplicate uids, cycles and actions under non-actions.
[[nodiscard]] std::expected<Entity, std::string> entity_from_json(const hm::json::Value& json);
[[nodiscard]] std::expected<Entities, std::string> entities_from_json(const hm::json::Value& json);
// Parses the JSON text first.
[[nodiscard]] std::expected<Entities, std::string> entities_from_json_text(std::string_view text);

}  // namespace cedar
