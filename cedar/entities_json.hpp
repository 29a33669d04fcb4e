// The entities JSON format: an array of {"uid", "attrs", "parents", "tags"}.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/json/value.hpp"
#include "cedar/entities.hpp"

namespace cedar {

// `uid` in either entity reference form; `attrs`, `parents` and `tags` may be
// omitted. Refuses unknown fields and duplicate uids.
[[nodiscard]] std::expected<Entity, std::string> entity_from_json(const hm::json::Value& json);
[[nodiscard]] std::expected<Entities, std::string> entities_from_json(const hm::json::Value& json);
// Parses the JSON text first.
[[nodiscard]] std::expected<Entities, std::string> entities_from_json_text(std::string_view text);

}  // namespace cedar
