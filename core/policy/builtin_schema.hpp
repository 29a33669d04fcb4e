// The engine's one fixed Cedar schema, in the Cedar schema JSON form.
#pragma once

#include "core/json/value.hpp"

namespace hm::policy {

// 24 entity types with their attributes and 26 actions, in the empty namespace.
[[nodiscard]] json::Value builtin_schema_json();

}  // namespace hm::policy
