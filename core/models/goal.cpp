/*
 * Maps each GoalStatus to its lowercase text, returning "pending" for a value outside the six
 * enumerators.
 */
#include "core/models/goal.hpp"

namespace hm {

std::string_view goal_status_text(GoalStatus status) noexcept {
    switch (status) {
        case GoalStatus::Pending: return "pending";
        case GoalStatus::Active: return "active";
        case GoalStatus::Completed: return "completed";
        case GoalStatus::Cancelled: return "cancelled";
        case GoalStatus::Failed: return "failed";
        case GoalStatus::Paused: return "paused";
    }
    return "pending";
}

}  // namespace hm
