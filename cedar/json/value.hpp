// Cedar's schema-less JSON value format: JSON bool, integer, string, array
// (a set) and object (a record), with the escapes {"__entity": {"type",
// "id"}} and {"__extn": {"fn", "arg" | "args"}}.
#pragma once

#include <expected>
#include <string>

#include "core/json/value.hpp"
#include "cedar/entity_uid.hpp"
#include "cedar/value.hpp"

namespace cedar {

// Refuses null, floating-point numbers and integers outside the i64 range.
[[nodiscard]] std::expected<Value, std::string> value_from_json(const hm::json::Value& json);

// A request context: a JSON object whose members are values.
[[nodiscard]] std::expected<Record, std::string> context_from_json(const hm::json::Value& json);

// {"type": T, "id": I} or {"__entity": {"type": T, "id": I}}.
[[nodiscard]] std::expected<EntityUid, std::string> entity_uid_from_json(const hm::json::Value& json);

// The JSON form of a value, with explicit escapes; it reads back with
// value_from_json.
[[nodiscard]] hm::json::Value value_to_json(const Value& value);

}  // namespace cedar
