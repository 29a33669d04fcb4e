/*
 * Exercises InMemoryGoalStore: lookups, listings by agent and by status, the errors for unknown or
 * taken ids, and action counting. The store is given a TestClock, so the time it stamps on
 * counting calls can be set and checked. record_goal_action appends the action and adds one to
 * action_count, while increment_goal_actions only adds one. Both set updated_at to the clock's
 * time, do not stop at max_actions or on a finished status, and stop at the count type's largest
 * value.
 */
#include "core/storage/in_memory_goal_store.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/storage/test_clock.hpp"

namespace hm::storage {
namespace {

using testing::at;
using testing::TestClock;

// The fixed created and updated times are a day apart, so any time the store stamps itself would
// show up as a difference.
Goal goal(std::string id, std::string agent_id = "agent", GoalStatus status = GoalStatus::Active) {
    Goal g;
    g.id = std::move(id);
    g.agent_id = std::move(agent_id);
    g.status = status;
    g.created_at = at("2024-01-01T00:00:00Z");
    g.updated_at = at("2024-01-02T00:00:00Z");
    return g;
}

// Each of the six statuses maps to its lower-case name, which is the text that status listings
// match.
TEST(GoalStatus, TextForms) {
    EXPECT_EQ(goal_status_text(GoalStatus::Pending), "pending");
    EXPECT_EQ(goal_status_text(GoalStatus::Active), "active");
    EXPECT_EQ(goal_status_text(GoalStatus::Completed), "completed");
    EXPECT_EQ(goal_status_text(GoalStatus::Cancelled), "cancelled");
    EXPECT_EQ(goal_status_text(GoalStatus::Failed), "failed");
    EXPECT_EQ(goal_status_text(GoalStatus::Paused), "paused");
}

// Lookups on an empty store return empty results or false rather than errors.
TEST(GoalStore, EmptyStoreFindsNothing) {
    InMemoryGoalStore store;
    EXPECT_EQ(store.get_goal("g1").value(), std::nullopt);
    EXPECT_FALSE(store.goal_exists("g1").value());
    EXPECT_FALSE(store.delete_goal("g1").value());
    EXPECT_TRUE(store.list_goals().value().empty());
    EXPECT_TRUE(store.list_all_goals().value().empty());
    EXPECT_TRUE(store.list_goals_by_agent("agent").value().empty());
    EXPECT_TRUE(store.list_goals_by_status("active").value().empty());
    EXPECT_TRUE(store.list_active_goals_for_agent("agent").value().empty());
}

// A taken id keeps its first record. Update, increment and record on an unknown id all return the
// same EntityNotFound error with the id quoted.
TEST(GoalStore, WritesToUnknownOrTakenIdsFailWithTheirMessages) {
    InMemoryGoalStore store;
    ASSERT_TRUE(store.create_goal(goal("g1", "first")).has_value());

    const AuthzError not_found(ErrorKind::EntityNotFound, "Goal 'g9' not found");
    EXPECT_EQ(store.create_goal(goal("g1", "second")).error(),
              AuthzError(ErrorKind::EntityAlreadyExists, "Goal 'g1' already exists"));
    EXPECT_EQ(store.update_goal(goal("g9")).error(), not_found);
    EXPECT_EQ(store.increment_goal_actions("g9").error(), not_found);
    EXPECT_EQ(store.record_goal_action("g9", "act").error(), not_found);

    EXPECT_EQ(store.get_goal("g1").value()->agent_id, "first");
    EXPECT_FALSE(store.goal_exists("g9").value());
    EXPECT_EQ(store.list_goals().value().size(), 1u);
}

// Only the exact lower-case text matches, with no case folding or trimming, and a valid status no
// goal holds finds nothing.
TEST(GoalStore, StatusListingComparesTheExactText) {
    InMemoryGoalStore store;
    ASSERT_TRUE(store.create_goal(goal("g1", "agent", GoalStatus::Active)).has_value());
    ASSERT_TRUE(store.create_goal(goal("g2", "agent", GoalStatus::Paused)).has_value());

    struct Case {
        const char* status;
        std::size_t found;
    };
    for (const Case& c : {Case{"active", 1}, Case{"paused", 1}, Case{"Active", 0}, Case{" active", 0},
                          Case{"ACTIVE", 0}, Case{"pending", 0}})
        EXPECT_EQ(store.list_goals_by_status(c.status).value().size(), c.found) << c.status;
}

// The per-agent listing includes every status, while the active listing keeps only Active goals,
// here g1 and not the completed g2.
TEST(GoalStore, AgentListingsFilterByAgentAndStatus) {
    InMemoryGoalStore store;
    ASSERT_TRUE(store.create_goal(goal("g1", "a", GoalStatus::Active)).has_value());
    ASSERT_TRUE(store.create_goal(goal("g2", "a", GoalStatus::Completed)).has_value());
    ASSERT_TRUE(store.create_goal(goal("g3", "b", GoalStatus::Active)).has_value());

    EXPECT_EQ(store.list_goals_by_agent("a").value().size(), 2u);
    auto active = store.list_active_goals_for_agent("a").value();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active.front().id, "g1");
}

TEST(GoalStore, CountingLogsActionsAndStampsTheClock) {
    TestClock clock;
    // The store reads its time from the clock's function, so later clock.set calls change the
    // stamps.
    InMemoryGoalStore store(clock.clock());
    Goal given = goal("g1", "agent", GoalStatus::Completed);
    given.max_actions = 2;
    given.action_count = 2;
    ASSERT_TRUE(store.create_goal(given).has_value());
    // Create stores the timestamps exactly as given.
    EXPECT_EQ(store.get_goal("g1").value(), given);

    clock.set(at("2024-05-01T12:00:00Z"));
    // Trace: the count starts at 2, three recorded actions bring it to 5, and the increment brings
    // it to 6. That is past max_actions of 2, the status stays Completed, and updated_at takes the
    // time of the last call.
    for (const char* action : {"a", "b", "c"}) ASSERT_TRUE(store.record_goal_action("g1", action).has_value());
    clock.set(at("2024-05-01T13:00:00Z"));
    // Counting goes on past the budget and on a completed goal.
    ASSERT_TRUE(store.increment_goal_actions("g1").has_value());

    const Goal stored = *store.get_goal("g1").value();
    EXPECT_EQ(stored.actions, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(stored.action_count, 6u);
    EXPECT_EQ(stored.updated_at, at("2024-05-01T13:00:00Z"));
    EXPECT_EQ(stored.created_at, given.created_at);
    EXPECT_EQ(stored.status, GoalStatus::Completed);
}

TEST(GoalStore, ActionCountStopsAtItsLargestValue) {
    InMemoryGoalStore store;
    Goal full = goal("g1");
    // Each counting call must leave a count already at its largest value where it is, rather than
    // wrapping to zero.
    full.action_count = std::numeric_limits<std::uint32_t>::max();
    ASSERT_TRUE(store.create_goal(full).has_value());

    ASSERT_TRUE(store.increment_goal_actions("g1").has_value());
    ASSERT_TRUE(store.record_goal_action("g1", "x").has_value());
    EXPECT_EQ(store.get_goal("g1").value()->action_count, std::numeric_limits<std::uint32_t>::max());
}

TEST(GoalStore, UpdateReplacesWholeAndCopiesDoNotAlias) {
    InMemoryGoalStore store;
    Goal given = goal("g1");
    given.allowed_intent_categories = {IntentCategory(IntentCategory::Kind::Research), IntentCategory::custom("triage")};
    ASSERT_TRUE(store.create_goal(given).has_value());

    // Editing the result of get or of a listing must not reach the stored goal.
    store.get_goal("g1").value()->allowed_intent_categories.clear();
    store.list_goals().value().front().actions.push_back("x");
    EXPECT_EQ(store.get_goal("g1").value(), given);

    Goal replaced = goal("g1", "other", GoalStatus::Failed);
    // An update replaces the whole record, including agent_id and status.
    ASSERT_TRUE(store.update_goal(replaced).has_value());
    EXPECT_EQ(store.get_goal("g1").value(), replaced);
}

}  // namespace
}  // namespace hm::storage
