/*
 * Tests severing a subtree of run handles. collect_descendants lists a handle's descendants
 * breadth first. sever_handle_subtree invalidates the root with SeverSubtree unless it already has
 * a reason, and gives descendants ParentHandleInvalidated. It logs a SeverRecord whose list holds
 * the descendants it invalidated and whose flag is true once the sever finished. A later sever of
 * the same root answers from that log and reports true in Severed's second field. An unfinished
 * log is completed using the logged list, not the current tree.
 */
#include "core/subagent_attenuation/severing.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/subagent/run_tree_support.hpp"

namespace hm::subagent {
namespace {

using namespace testing;
using storage::testing::at;
using storage::testing::TestClock;
using Severed = SeverOutcome::Severed;

class RunSeveringTest : public ::testing::Test {
protected:
    // Returns nullopt for both live and unknown handles; only an invalidated handle yields a
    // reason.
    std::optional<InvalidationReason> reason_of(std::uint64_t n) const {
        const RunHandleLookup found = registry.lookup_handle(handle_id(n));
        if (found.invalidated() == nullptr) return std::nullopt;
        return found.invalidated()->reason;
    }
    // 1
    //   2
    //     4
    //       6
    //   3
    //     5
    void build_tree() {
        add(registry, {.n = 1, .parent = 1});
        add(registry, {.n = 2, .parent = 1});
        add(registry, {.n = 3, .parent = 1});
        // Handle 5 is registered before 4, so the expected breadth-first order {2,3,4,5,6} has to
        // come from the tree's levels and parent order, not from registration order.
        add(registry, {.n = 5, .parent = 3});
        add(registry, {.n = 4, .parent = 2});
        add(registry, {.n = 6, .parent = 4});
    }

    TestClock clock{at("2030-01-01T00:00:00Z")};
    RunHandleRegistry registry{clock.clock()};
};

TEST_F(RunSeveringTest, DescendantsAreListedBreadthFirst) {
    build_tree();
    EXPECT_EQ(collect_descendants(registry, handle_id(1)), handle_ids({2, 3, 4, 5, 6}));
    EXPECT_EQ(collect_descendants(registry, handle_id(3)), handle_ids({5}));
    // A leaf has no descendants and gives an empty list, not a failure.
    EXPECT_EQ(collect_descendants(registry, handle_id(6)), handle_ids({}));
}

TEST_F(RunSeveringTest, SeverInvalidatesTheSubtreeAndLogsIt) {
    build_tree();
    add(registry, {.n = 7, .parent = 7});  // outside the subtree
    // The count 2 covers handles 4 and 6 only; the severed root is neither counted nor put on the
    // logged list.
    EXPECT_EQ(sever_handle_subtree(registry, handle_id(2)), (SeverOutcome{Severed{2, false}}));

    EXPECT_EQ(reason_of(2), InvalidationReason::SeverSubtree);
    EXPECT_EQ(reason_of(4), InvalidationReason::ParentHandleInvalidated);
    EXPECT_EQ(reason_of(6), InvalidationReason::ParentHandleInvalidated);
    // Handles outside the subtree, including the ancestor 1, the sibling branch 3 and 5, and the
    // separate root 7, stay live.
    for (std::uint64_t untouched : {1, 3, 5, 7}) EXPECT_TRUE(registry.is_live(handle_id(untouched))) << untouched;
    EXPECT_EQ(registry.sever_record(handle_id(2)), (SeverRecord{handle_ids({4, 6}), true}));
}

TEST_F(RunSeveringTest, RootWithoutDescendants) {
    add(registry, {.n = 1, .parent = 1});
    EXPECT_EQ(sever_handle_subtree(registry, handle_id(1)), (SeverOutcome{Severed{0, false}}));
    EXPECT_EQ(reason_of(1), InvalidationReason::SeverSubtree);
    EXPECT_EQ(registry.sever_record(handle_id(1)), (SeverRecord{{}, true}));
}

// The second sever reports the logged count of 5 with the flag true. The lookups are unchanged
// even after the clock moves 60 seconds, so no invalidation instant is rewritten.
TEST_F(RunSeveringTest, ASecondSeverAnswersFromTheLogAndChangesNothing) {
    build_tree();
    ASSERT_EQ(sever_handle_subtree(registry, handle_id(1)), (SeverOutcome{Severed{5, false}}));
    const RunHandleLookup root_before = registry.lookup_handle(handle_id(1));
    const RunHandleLookup child_before = registry.lookup_handle(handle_id(6));
    clock.advance_seconds(60);

    EXPECT_EQ(sever_handle_subtree(registry, handle_id(1)), (SeverOutcome{Severed{5, true}}));
    EXPECT_EQ(registry.lookup_handle(handle_id(1)), root_before);
    EXPECT_EQ(registry.lookup_handle(handle_id(6)), child_before);
}

TEST_F(RunSeveringTest, AnInvalidatedRootIsStillSeveredAndKeepsItsReason) {
    build_tree();
    registry.invalidate_handle(handle_id(1), InvalidationReason::OperatorKill);
    EXPECT_EQ(sever_handle_subtree(registry, handle_id(1)), (SeverOutcome{Severed{5, false}}));
    // The root's earlier OperatorKill reason is kept, yet all five descendants are still
    // invalidated.
    EXPECT_EQ(reason_of(1), InvalidationReason::OperatorKill);
    for (std::uint64_t n : {2, 3, 4, 5, 6}) EXPECT_EQ(reason_of(n), InvalidationReason::ParentHandleInvalidated) << n;
}

TEST_F(RunSeveringTest, LiveRunsBelowADeadRunAreSevered) {
    build_tree();
    registry.invalidate_handle(handle_id(2), InvalidationReason::OutOfScopeToolCall);
    // Handle 2 already had a reason, so it is neither counted nor logged. The live handles 4 and 6
    // below it are still severed, which gives 4 with 3 and 5.
    EXPECT_EQ(sever_handle_subtree(registry, handle_id(1)), (SeverOutcome{Severed{4, false}}));
    EXPECT_EQ(reason_of(2), InvalidationReason::OutOfScopeToolCall);
    EXPECT_EQ(reason_of(4), InvalidationReason::ParentHandleInvalidated);
    EXPECT_EQ(reason_of(6), InvalidationReason::ParentHandleInvalidated);
    EXPECT_EQ(registry.sever_record(handle_id(1)), (SeverRecord{handle_ids({3, 4, 5, 6}), true}));
}

TEST_F(RunSeveringTest, AnUnfinishedSeverIsResumedWithItsLoggedList) {
    build_tree();
    // A record whose flag is false stands for a sever that stopped midway. Resuming it invalidates
    // only the logged handle 2, then marks the record finished.
    registry.record_sever(handle_id(1), SeverRecord{handle_ids({2}), false});
    EXPECT_EQ(sever_handle_subtree(registry, handle_id(1)), (SeverOutcome{Severed{1, true}}));
    EXPECT_EQ(reason_of(2), InvalidationReason::ParentHandleInvalidated);
    EXPECT_TRUE(registry.is_live(handle_id(3))) << "not on the logged list";
    EXPECT_EQ(registry.sever_record(handle_id(1)), (SeverRecord{handle_ids({2}), true}));
}

TEST_F(RunSeveringTest, AnUnknownRootIsNotFoundAndLeavesNoLog) {
    // Severing an id that was never registered neither invalidates it nor writes a log.
    EXPECT_EQ(sever_handle_subtree(registry, handle_id(9)), (SeverOutcome{SeverOutcome::NotFound{}}));
    EXPECT_EQ(registry.sever_record(handle_id(9)), std::nullopt);
    EXPECT_FALSE(registry.is_invalidated(handle_id(9)));
}

}  // namespace
}  // namespace hm::subagent
