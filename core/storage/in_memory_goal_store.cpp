/*
 * Keeps goals in a map keyed by id. Listings filter copies of the stored goals, and create and
 * update check whether the id is already stored. The two action methods edit a stored goal in
 * place, stamp updated_at from the injected clock, and fail with EntityNotFound when the id is not
 * stored.
 */
#include "core/storage/in_memory_goal_store.hpp"

#include <utility>

#include "core/storage/action_counter.hpp"

namespace hm::storage {
namespace {

// Shared by update_goal and both action methods, so their not-found errors read alike.
AuthzError goal_not_found(std::string_view id) {
    return AuthzError(ErrorKind::EntityNotFound, "Goal '" + std::string(id) + "' not found");
}

}  // namespace

Result<std::optional<Goal>> InMemoryGoalStore::get_goal(std::string_view id) const {
    return goals_.find(id);
}

Result<std::vector<Goal>> InMemoryGoalStore::list_goals() const {
    return goals_.copy_all();
}

Result<std::vector<Goal>> InMemoryGoalStore::list_all_goals() const {
    // Returns the same copy as list_goals: every stored goal, whatever its status.
    return goals_.copy_all();
}

Result<Goal> InMemoryGoalStore::create_goal(Goal goal) {
    if (!goals_.insert_new(goal.id, goal))
        return std::unexpected(AuthzError(ErrorKind::EntityAlreadyExists, "Goal '" + goal.id + "' already exists"));
    return goal;
}

Result<Goal> InMemoryGoalStore::update_goal(Goal goal) {
    if (!goals_.replace_existing(goal.id, goal)) return std::unexpected(goal_not_found(goal.id));
    return goal;
}

Result<bool> InMemoryGoalStore::delete_goal(std::string_view id) {
    return goals_.erase(id);
}

Result<std::vector<Goal>> InMemoryGoalStore::list_goals_by_agent(std::string_view agent_id) const {
    return goals_.copy_if([&](const Goal& goal) { return goal.agent_id == agent_id; });
}

Result<std::vector<Goal>> InMemoryGoalStore::list_goals_by_status(std::string_view status) const {
    // Compares the status's text form exactly, so text in a different case or with spaces matches
    // no goal.
    return goals_.copy_if([&](const Goal& goal) { return goal_status_text(goal.status) == status; });
}

Result<std::vector<Goal>> InMemoryGoalStore::list_active_goals_for_agent(std::string_view agent_id) const {
    return goals_.copy_if(
        [&](const Goal& goal) { return goal.agent_id == agent_id && goal.status == GoalStatus::Active; });
}

Result<void> InMemoryGoalStore::increment_goal_actions(std::string_view id) {
    const bool found = goals_
                           .modify(id,
                                   [&](Goal& goal) {
                                       // count_one_more holds the count at the uint32 maximum
                                       // instead of wrapping; the count rises whatever the goal's
                                       // status or budget.
                                       goal.action_count = count_one_more(goal.action_count);
                                       goal.updated_at = clock_();
                                   })
                           .has_value();
    if (!found) return std::unexpected(goal_not_found(id));
    return {};
}

Result<void> InMemoryGoalStore::record_goal_action(std::string_view id, std::string action) {
    const bool found = goals_
                           .modify(id,
                                   [&](Goal& goal) {
                                       // The log entry and the count are raised together here, but
                                       // the log keeps growing after the count stops at its
                                       // maximum.
                                       goal.actions.push_back(std::move(action));
                                       goal.action_count = count_one_more(goal.action_count);
                                       goal.updated_at = clock_();
                                   })
                           .has_value();
    if (!found) return std::unexpected(goal_not_found(id));
    return {};
}

}  // namespace hm::storage
