// Where the engine looks up the goals that sessions work towards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/authz_error.hpp"
#include "core/models/goal.hpp"

namespace hm::storage {

class GoalStore {
public:
    virtual ~GoalStore() = default;

    [[nodiscard]] virtual Result<std::optional<Goal>> get_goal(std::string_view id) const = 0;
    [[nodiscard]] virtual Result<std::vector<Goal>> list_goals() const = 0;
    [[nodiscard]] virtual Result<std::vector<Goal>> list_all_goals() const = 0;
    // Stores the goal exactly as given. Fails with EntityAlreadyExists when the
    // id is taken; the stored goal stays.
    virtual Result<Goal> create_goal(Goal goal) = 0;
    // Replaces the stored goal whole. Fails with EntityNotFound when the id is
    // not stored; never creates.
    virtual Result<Goal> update_goal(Goal goal) = 0;
    virtual Result<bool> delete_goal(std::string_view id) = 0;
    [[nodiscard]] virtual Result<std::vector<Goal>> list_goals_by_agent(std::string_view agent_id) const = 0;
    // Goals whose status text is exactly `status` (case-sensitive, untrimmed).
    [[nodiscard]] virtual Result<std::vector<Goal>> list_goals_by_status(std::string_view status) const = 0;
    [[nodiscard]] virtual Result<std::vector<Goal>> list_active_goals_for_agent(std::string_view agent_id) const = 0;
    // Counts one action and stamps `updated_at`, whatever the status or budget.
    virtual Result<void> increment_goal_actions(std::string_view id) = 0;
    // Appends the action to the log, counts it and stamps `updated_at`.
    virtual Result<void> record_goal_action(std::string_view id, std::string action) = 0;
    [[nodiscard]] Result<bool> goal_exists(std::string_view id) const;

protected:
    GoalStore() = default;
    GoalStore(const GoalStore&) = default;
    GoalStore& operator=(const GoalStore&) = default;
};

}  // namespace hm::storage
