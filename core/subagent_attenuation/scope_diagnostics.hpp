// Checks on a resolved child scope that passed the subset checks: a scope
// that could make no call at all is refused, one that merely has no tools is
// granted with a warning that nobody reads here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/datetime.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/scope_dimension.hpp"

namespace hm::subagent {

// What a diagnostic may look at: the resolved child and the inputs that
// produced its budget.
struct DiagnosticInput {
    const GrantedScope& child;
    Instant now;
    std::uint32_t requested_time_budget_seconds;
    std::uint32_t parent_time_budget_seconds;
    std::uint64_t time_budget_threshold;
};

struct ScopeDiagnostic {
    std::string_view field_name;
    bool (*fires)(const DiagnosticInput&);
    std::string (*describe)(const DiagnosticInput&);
    ScopeDimension dimension;
    bool is_warning;
};

// The child's budget is 0, or its deadline is absent or not after now.
[[nodiscard]] bool time_budget_unsatisfiable(const DiagnosticInput& input);
[[nodiscard]] std::string describe_unsatisfiable_time_budget(const DiagnosticInput& input);

[[nodiscard]] bool allowed_tools_empty(const DiagnosticInput& input);
[[nodiscard]] std::string describe_empty_allowed_tools(const DiagnosticInput& input);

// Evaluated in order; the first firing entry that is not a warning refuses the child.
inline constexpr std::array<ScopeDiagnostic, 2> kScopeDiagnostics{{
    {"time_budget_seconds", &time_budget_unsatisfiable, &describe_unsatisfiable_time_budget,
     ScopeDimension::TimeBudget, false},
    {"allowed_tools", &allowed_tools_empty, &describe_empty_allowed_tools, ScopeDimension::AllowedTools, true},
}};

}  // namespace hm::subagent
