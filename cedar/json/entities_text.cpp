// Kept apart from entities.cpp so that callers building JSON values
// themselves do not need the JSON text reader.
#include "cedar/json/entities.hpp"

#include "core/json/parse.hpp"

namespace cedar {

std::expected<Entities, std::string> entities_from_json_text(std::string_view text) {
    auto json = hm::json::parse(text);
    if (!json) return std::unexpected("invalid JSON: " + json.error().to_string());
    return entities_from_json(*json);
}

}  // namespace cedar
