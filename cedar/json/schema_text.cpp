// Kept apart from schema.cpp so that callers building JSON values
// themselves do not need the JSON text reader.
#include "cedar/json/schema.hpp"
#include "core/json/parse.hpp"

namespace cedar {

std::expected<Schema, std::string> schema_from_json_text(std::string_view text) {
    auto json = hm::json::parse(text);
    if (!json) return std::unexpected("invalid JSON: " + json.error().to_string());
    return schema_from_json(*json);
}

}  // namespace cedar
