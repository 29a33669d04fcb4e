/*
 * Tests the scope-narrowing rules. scope_within checks that each tool, resource and intent list of
 * a candidate is covered by the bound, comparing exact text, and that max_depth and the time
 * budget are no larger. narrow_handle_scope records a narrowed scope for an id whether or not it
 * is live, and combines it with any earlier narrowing so that a stale one cannot widen it.
 * renarrow_descendants walks below a target and cuts each descendant to its own parent's new
 * scope. It counts the handles it changes, passes through unchanged and invalidated handles, and
 * respects the caller's visited set. The fixture helper narrow_subtree runs the two calls in that
 * order.
 */
#include "core/subagent_attenuation/narrowing.hpp"

#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/subagent/run_tree_support.hpp"

namespace hm::subagent {
namespace {

using namespace testing;
using storage::testing::at;
using Texts = std::vector<std::string>;

TEST(ScopeWithin, ComparesListsExactlyAndLimitsNumerically) {
    // scope's arguments are tools, resources, intents, max_depth, then time budget in seconds; the
    // bound here allows depth 2 and 300 seconds.
    const GrantedScope bound = scope({"read", "write"}, {"doc-1", "doc-2"}, {"summarize"}, 2, 300);
    // Copies the bound and applies one edit, so each failing case differs from the bound in
    // exactly one field.
    const auto changed = [&](auto change) {
        GrantedScope s = bound;
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        GrantedScope candidate;
        bool within;
    };
    const Case cases[] = {
        {"identical", bound, true},
        {"fewer entries, repeated entries, smaller limits",
         scope({"write", "write"}, {"doc-2"}, {}, 0, 0), true},
        {"an extra tool", changed([](auto& s) { s.allowed_tools.push_back("delete"); }), false},
        {"an extra resource matcher", changed([](auto& s) { s.allowed_resources.push_back({"doc-3"}); }), false},
        {"an extra intent", changed([](auto& s) { s.allowed_intents.push_back("export"); }), false},
        {"max_depth one above", changed([](auto& s) { s.max_depth = 3; }), false},
        {"time budget one above", changed([](auto& s) { s.time_budget_seconds = 301; }), false},
        {"tool text differs in case only", changed([](auto& s) { s.allowed_tools = {"Read"}; }), false},
        {"later deadline, other depth and parent are not compared", changed([](auto& s) {
             s.deadline = at("2099-01-01T00:00:00Z");
             s.depth = 9;
             s.parent_run_handle_id = "elsewhere";
         }),
         true},
    };
    // Only lists and the two numeric limits are compared: a repeated "write", empty resources and
    // zero limits all fall within.
    for (const Case& c : cases) EXPECT_EQ(scope_within(c.candidate, bound), c.within) << c.name;

    // An empty list admits only an empty list, and "*" is an ordinary text.
    EXPECT_FALSE(scope_within(scope({"read"}), scope({})));
    EXPECT_FALSE(scope_within(scope({"read"}), scope({"*"})));
    EXPECT_TRUE(scope_within(scope({}), scope({})));
}

class RunNarrowingTest : public ::testing::Test {
protected:
    // An EXPECT reports a handle that is not live and the helper returns an empty list, so the
    // calling test keeps running and shows its other failures.
    Texts tools_of(std::uint64_t n) const {
        const auto held = registry.live_scope(handle_id(n));
        EXPECT_TRUE(held.has_value()) << "handle " << n << " is not live";
        return held ? held->allowed_tools : Texts{};
    }
    // The attenuate effect's order: the target first, then everything below it.
    std::uint64_t narrow_subtree(std::uint64_t n, const GrantedScope& to) {
        // The target is narrowed before the walk, so its children are cut against a parent that
        // already holds the new scope.
        narrow_handle_scope(registry, handle_id(n), to);
        // Seeding the visited set with the target keeps a cycle from walking back into it.
        std::unordered_set<Uuid> visited{handle_id(n)};
        return renarrow_descendants(registry, handle_id(n), to, visited);
    }

    RunHandleRegistry registry;
};

// Handle 2 was never registered, yet its narrowed scope is recorded; recording it does not make
// the id live.
TEST_F(RunNarrowingTest, NarrowingIsRecordedWhetherOrNotTheHandleIsLive) {
    add(registry, {.n = 1, .parent = 1, .granted = scope({"read", "write"})});
    narrow_handle_scope(registry, handle_id(1), scope({"read"}));
    narrow_handle_scope(registry, handle_id(2), scope({"read"}));

    EXPECT_EQ(registry.live_scope(handle_id(1)), scope({"read"}));
    EXPECT_EQ(registry.narrowed_scope(handle_id(1)), scope({"read"}));
    EXPECT_TRUE(registry.has_narrowed_scope(handle_id(2)));
    EXPECT_FALSE(registry.is_live(handle_id(2)));
}

TEST_F(RunNarrowingTest, AStaleNarrowingNeverGivesAuthorityBack) {
    // Two narrowings decided against the same scope: the second one written
    // must not restore what the first one removed.
    add(registry, {.n = 1, .parent = 1, .granted = scope({"read", "write", "delete"})});
    narrow_handle_scope(registry, handle_id(1), scope({"read", "write"}));
    // The result is the meet of both narrowings: only "read" appears in both tool lists, and the
    // depth limit of 1 from the second one is kept.
    narrow_handle_scope(registry, handle_id(1), scope({"read", "delete"}, {}, {}, 1));

    EXPECT_EQ(registry.live_scope(handle_id(1)), scope({"read"}, {}, {}, 1));
    EXPECT_EQ(registry.narrowed_scope(handle_id(1)), scope({"read"}, {}, {}, 1));
}

TEST_F(RunNarrowingTest, ChildrenAlreadyWithinChangeNothingButTheirChildrenAreStillWalked) {
    add(registry, {.n = 1, .parent = 1, .granted = scope({"read", "write"})});
    add(registry, {.n = 2, .parent = 1, .granted = scope({"read"}, {}, {}, 1)});
    add(registry, {.n = 3, .parent = 2, .granted = scope({"read"}, {}, {}, 1)});
    // Handles 2 and 3 already lie within {"read"}, so nothing changes and the count is 0.
    EXPECT_EQ(narrow_subtree(1, scope({"read"})), 0u);

    // A grandchild that somehow holds more than its parent is caught below an unchanged child.
    add(registry, {.n = 4, .parent = 2, .granted = scope({"read"}, {}, {}, 5)});
    // Handle 2 is unchanged, yet the walk still reaches 4 below it and cuts its max_depth from 5
    // to 2's 1; the count is 1.
    EXPECT_EQ(narrow_subtree(1, scope({"read"})), 1u);
    EXPECT_EQ(registry.live_scope(handle_id(4)), scope({"read"}, {}, {}, 1));
}

TEST_F(RunNarrowingTest, EachDescendantIsCutToItsParentsNewScope) {
    // The child keeps only the first tool; the grandchild, allowed only the
    // second, is then cut to no tools at all.
    add(registry, {.n = 1, .parent = 1, .granted = scope({"t1", "t2"})});
    add(registry, {.n = 2, .parent = 1, .granted = scope({"t1", "t2"})});
    add(registry, {.n = 3, .parent = 2, .granted = scope({"t2"})});
    // Both 2 and 3 change. Handle 2 goes from {t1,t2} to {t1}. Handle 3, holding {t2}, is then cut
    // against 2's new {t1} and ends with no tools.
    EXPECT_EQ(narrow_subtree(1, scope({"t1"})), 2u);
    EXPECT_EQ(tools_of(2), Texts{"t1"});
    EXPECT_EQ(tools_of(3), Texts{});
}

TEST_F(RunNarrowingTest, BranchedTreeIsNarrowedTopDown) {
    // 1 {a b c d}
    //   2 {a b c}
    //     4 {c b a}
    //       7 {a}
    //     5 {b}
    //   3 {b d}
    //     6 {d b a}   ("a" never was its parent's: cut to the parent's new scope, not the target's)
    add(registry, {.n = 1, .parent = 1, .granted = scope({"a", "b", "c", "d"}, {"r1", "r2"}, {"i1"}, 3, 600)});
    add(registry, {.n = 2, .parent = 1, .granted = scope({"a", "b", "c"}, {"r1", "r2"}, {"i1"}, 2, 500)});
    add(registry, {.n = 3, .parent = 1, .granted = scope({"b", "d"}, {"r2"}, {}, 2, 500)});
    add(registry, {.n = 4, .parent = 2, .granted = scope({"c", "b", "a"}, {"r1"}, {"i1"}, 1, 400)});
    add(registry, {.n = 5, .parent = 2, .granted = scope({"b"}, {"r2"}, {"i1"}, 1, 400)});
    add(registry, {.n = 6, .parent = 3, .granted = scope({"d", "b", "a"}, {"r2"}, {}, 1, 400)});
    add(registry, {.n = 7, .parent = 4, .granted = scope({"a"}, {"r1"}, {"i1"}, 0, 100)});

    // Traced through the walk: 2 becomes {a,b},{r1},{i1},1,450 and 3 becomes {b},{},{},1,450. Then
    // 4 is cut by 2's new scope to {b,a} with its own 400, 5 loses r2, and 6 is cut by 3's {b}.
    // Handle 7 stays as it is.
    const GrantedScope to = scope({"a", "b"}, {"r1"}, {"i1"}, 1, 450);
    EXPECT_EQ(narrow_subtree(1, to), 5u) << "handles 2 to 6 change; 7 already lies within";

    EXPECT_EQ(registry.live_scope(handle_id(2)), scope({"a", "b"}, {"r1"}, {"i1"}, 1, 450));
    EXPECT_EQ(registry.live_scope(handle_id(3)), scope({"b"}, {}, {}, 1, 450));
    EXPECT_EQ(registry.live_scope(handle_id(4)), scope({"b", "a"}, {"r1"}, {"i1"}, 1, 400)) << "its own order kept";
    EXPECT_EQ(registry.live_scope(handle_id(5)), scope({"b"}, {}, {"i1"}, 1, 400));
    EXPECT_EQ(registry.live_scope(handle_id(6)), scope({"b"}, {}, {}, 1, 400));
    EXPECT_EQ(registry.live_scope(handle_id(7)), scope({"a"}, {"r1"}, {"i1"}, 0, 100));
    EXPECT_FALSE(registry.has_narrowed_scope(handle_id(7))) << "unchanged handles leave no trace";
    EXPECT_EQ(registry.narrowed_scope(handle_id(6)), scope({"b"}, {}, {}, 1, 400));
}

TEST_F(RunNarrowingTest, LiveRunsBelowADeadRunAreNarrowedToo) {
    add(registry, {.n = 1, .parent = 1, .granted = scope({"read", "write"})});
    add(registry, {.n = 2, .parent = 1, .granted = scope({"read", "write"})});
    add(registry, {.n = 3, .parent = 2, .granted = scope({"read", "write"})});
    registry.invalidate_handle(handle_id(2), InvalidationReason::OutOfScopeToolCall);

    // Handle 2 is invalidated, so it is passed through without a narrowed record, while live
    // handle 3 below it is cut; the count is 1.
    EXPECT_EQ(narrow_subtree(1, scope({"read"})), 1u);
    EXPECT_EQ(tools_of(3), Texts{"read"});
    EXPECT_FALSE(registry.has_narrowed_scope(handle_id(2)));
}

TEST_F(RunNarrowingTest, ACycleIsWalkedOnce) {
    add(registry, {.n = 1, .parent = 2, .granted = scope({"read", "write"})});
    add(registry, {.n = 2, .parent = 1, .granted = scope({"read", "write"})});
    // Handles 1 and 2 are each other's parent. The visited set stops the walk after narrowing 2
    // once, so the count is 1.
    EXPECT_EQ(narrow_subtree(1, scope({"read"})), 1u);
    EXPECT_EQ(tools_of(2), Texts{"read"});
}

TEST_F(RunNarrowingTest, TheCallersVisitedSetIsHonoured) {
    add(registry, {.n = 1, .parent = 1, .granted = scope({"read", "write"})});
    add(registry, {.n = 2, .parent = 1, .granted = scope({"read", "write"})});
    add(registry, {.n = 3, .parent = 1, .granted = scope({"read", "write"})});
    // Handle 2 is already in the caller's set, so it is skipped and keeps {read,write}. Only 3 is
    // narrowed, and the walk adds it to the set.
    std::unordered_set<Uuid> visited{handle_id(1), handle_id(2)};
    EXPECT_EQ(renarrow_descendants(registry, handle_id(1), scope({"read"}), visited), 1u);
    EXPECT_EQ(tools_of(2), (Texts{"read", "write"}));
    EXPECT_EQ(visited, (std::unordered_set<Uuid>{handle_id(1), handle_id(2), handle_id(3)}));
}

}  // namespace
}  // namespace hm::subagent
