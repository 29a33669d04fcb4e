// A goal an agent works towards, with its action budget and log, as the goal
// store keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"
#include "core/models/intent.hpp"

namespace hm {

enum class GoalStatus : std::uint8_t { Pending, Active, Completed, Cancelled, Failed, Paused };

// "pending", "active", "completed", "cancelled", "failed" or "paused".
[[nodiscard]] std::string_view goal_status_text(GoalStatus status) noexcept;

struct Goal {
    std::string id;
    std::string description;
    std::optional<IntentCategory> primary_category;
    GoalStatus status = GoalStatus::Pending;
    std::string agent_id;
    std::optional<std::uint32_t> max_actions;  // the action budget; absent means unlimited
    std::uint32_t action_count = 0;
    std::vector<IntentCategory> allowed_intent_categories;
    std::int32_t priority = 0;
    std::int64_t version = 0;
    bool human_approved = false;
    std::optional<std::string> owner;
    std::optional<std::string> session_id;
    std::optional<std::string> parent_goal_id;
    std::optional<std::string> outcome;
    std::vector<std::string> actions;  // in the order they were recorded
    json::Value metadata;
    Instant created_at;
    Instant updated_at;

    friend bool operator==(const Goal&, const Goal&) = default;
};

}  // namespace hm
