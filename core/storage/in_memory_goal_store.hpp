// The goal store that lives in process memory.
#pragma once

#include <utility>

#include "core/storage/clock.hpp"
#include "core/storage/goal_store.hpp"
#include "core/storage/record_map.hpp"

namespace hm::storage {

class InMemoryGoalStore final : public GoalStore {
public:
    // Built without a clock, it stamps updated_at with system time; tests can pass a fixed clock
    // so the stamps are predictable.
    InMemoryGoalStore() : InMemoryGoalStore(system_clock()) {}
    explicit InMemoryGoalStore(Clock clock) : clock_(std::move(clock)) {}

    [[nodiscard]] Result<std::optional<Goal>> get_goal(std::string_view id) const override;
    [[nodiscard]] Result<std::vector<Goal>> list_goals() const override;
    [[nodiscard]] Result<std::vector<Goal>> list_all_goals() const override;
    // create_goal fails if the id is stored and update_goal if it is not; neither reads the clock.
    Result<Goal> create_goal(Goal goal) override;
    Result<Goal> update_goal(Goal goal) override;
    Result<bool> delete_goal(std::string_view id) override;
    [[nodiscard]] Result<std::vector<Goal>> list_goals_by_agent(std::string_view agent_id) const override;
    [[nodiscard]] Result<std::vector<Goal>> list_goals_by_status(std::string_view status) const override;
    [[nodiscard]] Result<std::vector<Goal>> list_active_goals_for_agent(std::string_view agent_id) const override;
    Result<void> increment_goal_actions(std::string_view id) override;
    Result<void> record_goal_action(std::string_view id, std::string action) override;

private:
    // Read only by increment_goal_actions and record_goal_action, to stamp updated_at.
    Clock clock_;
    // Goals are stored under their id field, so create and update use goal.id as the key.
    RecordMap<Goal> goals_;  // keyed by goal id
};

}  // namespace hm::storage
