/*
 * Answers whether a goal exists by fetching it, passing on any lookup error.
 */
#include "core/storage/goal_store.hpp"

namespace hm::storage {

Result<bool> GoalStore::goal_exists(std::string_view id) const {
    auto goal = get_goal(id);
    if (!goal) return std::unexpected(std::move(goal.error()));
    return goal->has_value();
}

}  // namespace hm::storage
