// Cedar entities built from request attributes.
#pragma once

#include <string>
#include <string_view>

#include "cedar/entities.hpp"
#include "cedar/policy.hpp"
#include "core/json/value.hpp"
#include "core/models/authz_error.hpp"

namespace hm::policy {

// An entity of `entity_type` with `id` (unchanged) and the attributes that
// `entity_attributes` reads from `source`; no parents.
[[nodiscard]] Result<cedar::Entity> build_entity(std::string_view id, std::string_view entity_type,
                                                 const json::Value& source);

}  // namespace hm::policy
