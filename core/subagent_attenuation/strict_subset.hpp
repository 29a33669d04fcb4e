// Whether a parent may hand a requested scope to a child, and the scope the
// child then receives. Fails closed: anything that is not a strict subset of
// the parent's scope is refused.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <string_view>

#include "core/json/datetime.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/requested_scope.hpp"
#include "core/subagent_attenuation/scope_violation.hpp"

namespace hm::subagent {

// The time-budget threshold that sets no ceiling.
inline constexpr std::uint64_t kNoTimeBudgetCeiling = std::numeric_limits<std::uint64_t>::max();

// The granted child scope (Allow), or why it is refused (Deny).
using SubsetOutcome = std::expected<GrantedScope, ScopeViolation>;

// A pure function of its inputs. The parent's deadline is expected to be set;
// the tenants are carried for a cross-tenant rule this check does not apply.
[[nodiscard]] SubsetOutcome validate_strict_subset(std::string_view parent_handle_id, const GrantedScope& parent,
                                                   std::string_view parent_tenant, std::string_view child_tenant,
                                                   const RequestedScope& requested,
                                                   std::uint64_t time_budget_threshold, Instant now);

}  // namespace hm::subagent
