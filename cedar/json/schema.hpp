// Schemas from Cedar's JSON schema form.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "cedar/schema.hpp"
#include "core/json/value.hpp"

namespace cedar {

// Converts a schema from its JSON form. Any malformed input (wrong shapes,
// unknown keys or type names, duplicate or shadowing declarations, cycles
// among common types or action groups, nesting deeper than
// kMaxSchemaTypeDepth) is refused with a message naming the place.
[[nodiscard]] std::expected<Schema, std::string> schema_from_json(const hm::json::Value& json);
// Parses the JSON text first.
[[nodiscard]] std::expected<Schema, std::string> schema_from_json_text(std::string_view text);

}  // namespace cedar
