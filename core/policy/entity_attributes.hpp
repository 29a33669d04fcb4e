// Which request attributes become which typed attributes of the Cedar
// principal and resource entities, per entity type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/json/value.hpp"

namespace hm::policy {

// The four kinds of attribute value the engine builds: String, Long,
// Boolean and Set of String (kept in array order; the set drops repeats).
using AttributeValue = std::variant<std::string, std::int64_t, bool, std::vector<std::string>>;
using EntityAttributes = std::vector<std::pair<std::string, AttributeValue>>;

// The attributes of an entity of `entity_type` (compared exactly) with `id`,
// read from the top-level members of `source`.
[[nodiscard]] EntityAttributes entity_attributes(std::string_view entity_type, std::string_view id,
                                                 const json::Value& source);

// The string elements of `values`, in order.
[[nodiscard]] std::vector<std::string> json_strings(const json::Array& values);

}  // namespace hm::policy
