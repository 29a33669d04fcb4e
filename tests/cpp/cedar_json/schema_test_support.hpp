// Shared helpers of the schema tests: schemas and entities from JSON text.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "cedar/json/entities.hpp"
#include "cedar/json/schema.hpp"
#include "core/json/parse.hpp"

namespace schema_test {

// Parses test JSON; a parse failure is recorded as a non-fatal test failure with the error and the
// text, and a default Value is returned so the test goes on.
inline hm::json::Value json_of(std::string_view text) {
    auto json = hm::json::parse(text);
    if (!json) {
        ADD_FAILURE() << "test JSON does not parse: " << json.error().to_string() << "\n" << text;
        return {};
    }
    return std::move(*json);
}

// A refused schema records the refusal and the text, then yields a default-constructed Schema.
inline cedar::Schema schema_of(std::string_view text) {
    auto schema = cedar::schema_from_json_text(text);
    if (!schema) {
        ADD_FAILURE() << "schema refused: " << schema.error() << "\n" << text;
        return {};
    }
    return std::move(*schema);
}

// The text goes through json_of first, so malformed JSON reports its own parse failure before the
// entity step runs on the default Value.
inline cedar::Entity entity_of(std::string_view text) {
    auto entity = cedar::entity_from_json(json_of(text));
    if (!entity) {
        ADD_FAILURE() << "test entity refused: " << entity.error() << "\n" << text;
        return {};
    }
    return std::move(*entity);
}

}  // namespace schema_test
