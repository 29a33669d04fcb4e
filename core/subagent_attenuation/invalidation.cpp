/*
 * Maps each invalidation reason to its fixed snake_case text and streams a reason as that text.
 */
#include "core/subagent_attenuation/invalidation.hpp"

#include <ostream>

namespace hm::subagent {

std::string_view as_str(InvalidationReason reason) noexcept {
    switch (reason) {
        case InvalidationReason::ScopeAttenuationViolation: return "scope_attenuation_violation";
        case InvalidationReason::OutOfScopeToolCall: return "out_of_scope_tool_call";
        case InvalidationReason::TimeBudgetExceeded: return "time_budget_exceeded";
        case InvalidationReason::ParentHandleInvalidated: return "parent_handle_invalidated";
        case InvalidationReason::CrossTenantSpawnForbidden: return "cross_tenant_spawn_forbidden";
        case InvalidationReason::OperatorKill: return "operator_kill";
        case InvalidationReason::SeverSubtree: return "sever_subtree";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from a raw byte,
    // which then prints as empty text.
    return "";
}

std::ostream& operator<<(std::ostream& out, InvalidationReason reason) {
    return out << as_str(reason);
}

}  // namespace hm::subagent
