#include "core/subagent_attenuation/attenuate_scope.hpp"

#include <utility>

#include "core/subagent_attenuation/instant_bounds.hpp"
#include "core/subagent_attenuation/scope_json_read.hpp"
#include "core/subagent_attenuation/scope_json_write.hpp"

namespace hm::subagent {

std::string ScopeTextError::message() const {
    std::string text = input == Input::Parent ? "invalid parent scope JSON: " : "invalid requested scope JSON: ";
    text.append(error.to_string());
    return text;
}

SubsetOutcome attenuate_scope(GrantedScope parent, const RequestedScope& requested, Instant now) {
    // A budget is at most 2^32 - 1 seconds, so this only fails for a clock
    // reading at the far end of the date range; the validator then refuses
    // the parent for having no deadline.
    if (!parent.deadline) parent.deadline = checked_add_seconds(now, parent.time_budget_seconds);
    const std::string handle_id = parent.parent_run_handle_id.value_or(std::string(kRootRunHandleId));
    return validate_strict_subset(handle_id, parent, kSpawnTenant, kSpawnTenant, requested, kNoTimeBudgetCeiling, now);
}

std::expected<std::string, ScopeTextError> attenuate_scope_json(std::string_view parent_scope_json,
                                                                std::string_view requested_scope_json, Instant now) {
    auto parent = read_granted_scope(parent_scope_json);
    if (!parent) return std::unexpected(ScopeTextError{ScopeTextError::Input::Parent, std::move(parent.error())});
    auto requested = read_requested_scope(requested_scope_json);
    if (!requested) {
        return std::unexpected(ScopeTextError{ScopeTextError::Input::Requested, std::move(requested.error())});
    }
    return write_attenuate_answer(attenuate_scope(std::move(*parent), *requested, now));
}

}  // namespace hm::subagent
