/*
 * Implements the two checks that kScopeDiagnostics runs on a resolved child scope, and their
 * messages. A zero budget, or a deadline that is absent or not after now, makes the child
 * unsatisfiable. An empty tool list only warns. Each describe function assumes its check fired, so
 * the text matches the condition found.
 */
#include "core/subagent_attenuation/scope_diagnostics.hpp"

namespace hm::subagent {

bool time_budget_unsatisfiable(const DiagnosticInput& input) {
    const GrantedScope& child = input.child;
    // The zero budget is tested first. A deadline equal to now already counts: a budget of 60 with
    // deadline == now still fires.
    return child.time_budget_seconds == 0 || !child.deadline || *child.deadline <= input.now;
}

std::string describe_unsatisfiable_time_budget(const DiagnosticInput& input) {
    const GrantedScope& child = input.child;
    std::string inner;
    if (child.time_budget_seconds == 0) {
        inner = "the resolved time_budget_seconds is 0 \u2014 min(requested " +
                std::to_string(input.requested_time_budget_seconds) + ", parent " +
                std::to_string(input.parent_time_budget_seconds) + ", tenant threshold " +
                std::to_string(input.time_budget_threshold) +
                ") \u2014 so the child's deadline would be its own spawn instant";
    } else {
        // Reached only for a nonzero budget, so the deadline was absent or not after now. An
        // absent deadline is printed as "unset".
        inner = "the parent is already at its deadline (" +
                (child.deadline ? json::to_rfc3339_offset(*child.deadline) : std::string("unset")) +
                "), so the child's deadline would be in the past";
    }
    return "unsatisfiable scope: " + inner +
           ". Every call it makes, tool calls and its own model turns alike, would be denied. "
           "Set time_budget_seconds on the spawn request, or raise subagent_time_budget_threshold_seconds "
           "on the agent or tenant record. This is a deployment configuration error, not a policy decision.";
}

bool allowed_tools_empty(const DiagnosticInput& input) { return input.child.allowed_tools.empty(); }

std::string describe_empty_allowed_tools(const DiagnosticInput&) {
    return "granted allowed_tools is empty: this sub-agent can call no tool at all. It can still take model "
           "turns, so the spawn stands \u2014 but if the parent meant to pass tools through, set allowed_tools "
           "on the spawn request. This is a deployment configuration error, not a policy decision.";
}

}  // namespace hm::subagent
