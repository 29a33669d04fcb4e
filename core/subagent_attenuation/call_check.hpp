// Checks one call of a sub-agent run against the scope its run handle holds.
// Every comparison is exact: "*" has no special meaning here, and an empty
// allowed_tools allows no tool call at all.
#pragma once

#include <optional>
#include <string_view>

#include "core/json/datetime.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/scope_violation.hpp"

namespace hm::subagent {

// `Action::"name"` gives name; any other text is its own name.
[[nodiscard]] std::string_view action_name(std::string_view action) noexcept;

// `Type::"id"` gives id; any other text is its own id.
[[nodiscard]] std::string_view resource_id(std::string_view resource) noexcept;

// Nothing when the call lies within `scope`, else the violation (no reason code).
// Reads no clock: `now` is the moment of the call.
[[nodiscard]] std::optional<ScopeViolation> validate_call_against_scope(const GrantedScope& scope, Instant now,
                                                                      std::string_view action,
                                                                      std::string_view resource,
                                                                      std::optional<std::string_view> objective,
                                                                      std::optional<std::string_view> category);

}  // namespace hm::subagent
