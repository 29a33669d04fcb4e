/*
 * Tests delegation_chain, which walks from a start handle up through its parents and returns one
 * ChainLink per spawning agent, or nothing when it has to fail closed. Each case builds a fresh
 * registry from TreeNode rows, applies a setup step, then compares the agent numbers of the links.
 * The expected lists show a handle with no explicit spawner contributing its parent's number, and
 * a root handle contributing none. The walk stops at an unknown parent or an invalidated ancestor.
 * It fails closed on an unknown parent in an incomplete registry, on an unavailable ancestor, and
 * on a chain longer than the budget.
 */
#include "core/subagent_attenuation/run_delegation_chain.hpp"

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/subagent/run_tree_support.hpp"

namespace hm::subagent {
namespace {

using namespace testing;
using Spawners = std::vector<std::uint64_t>;

// Keeps nullopt distinct from an empty vector, so a refused walk never compares equal to a walk
// that found no links.
std::optional<Spawners> spawners_of(const std::optional<std::vector<ChainLink>>& chain) {
    if (!chain) return std::nullopt;
    Spawners numbers;
    for (const ChainLink& link : *chain) numbers.push_back(number_of(link.agent_id));
    return numbers;
}

// Builds a straight line in which handle n's parent is n-1 and handle 1 is its own parent, not a
// root; for example, length 3 gives 1→1, 2→1, 3→2.
std::vector<TreeNode> chain_of(std::uint64_t length) {
    std::vector<TreeNode> nodes{{.n = 1, .parent = 1}};
    for (std::uint64_t n = 2; n <= length; ++n) nodes.push_back({.n = n, .parent = n - 1});
    return nodes;
}

TEST(RunDelegationChain, WalksUpTheAncestors) {
    const auto root = RunHandleRole::Root;
    const auto nothing = [](RunHandleRegistry&) {};
    // 64 handles are walked whole; one more and the agents above go unchecked.
    Spawners within_budget;
    // Walking from 64 gives 63 down to 1: handle 64 yields agent 63, handle 2 yields agent 1, and
    // handle 1's self-parent link repeats agent 1, which the expectation shows collapsed.
    for (std::uint64_t n = 63; n >= 1; --n) within_budget.push_back(n);
    struct Case {
        const char* name;
        std::vector<TreeNode> nodes;
        std::function<void(RunHandleRegistry&)> setup;
        std::uint64_t start;
        std::optional<Spawners> expected;
    };
    const Case cases[] = {
        {"from a root handle", {{.n = 1, .parent = 1, .role = root}}, nothing, 1, Spawners{}},
        {"a handle that is its own parent", {{.n = 1, .parent = 1, .spawner = 50}}, nothing, 1, Spawners{50}},
        {"up to the root, which adds no link",
         {{.n = 1, .parent = 1, .role = root}, {.n = 2, .parent = 1}, {.n = 3, .parent = 2}}, nothing, 3,
         Spawners{2, 1}},
        {"around a cycle, each handle once",
         {{.n = 1, .parent = 3}, {.n = 2, .parent = 1}, {.n = 3, .parent = 2}}, nothing, 1, Spawners{3, 2, 1}},
        {"two ancestors spawned by one agent",
         {{.n = 1, .parent = 1, .role = root},
          {.n = 2, .parent = 1, .spawner = 9},
          {.n = 3, .parent = 2, .spawner = 9}},
         nothing, 3, Spawners{9}},
        {"an unknown parent ends the walk", {{.n = 2, .parent = 1}}, nothing, 2, Spawners{1}},
        {"an unknown parent in an incomplete registry fails closed", {{.n = 2, .parent = 1}},
         [](RunHandleRegistry& r) { r.set_incomplete(true); }, 2, std::nullopt},
        {"an invalidated ancestor ends the walk",
         {{.n = 1, .parent = 1, .role = root}, {.n = 2, .parent = 1}, {.n = 3, .parent = 2}},
         [](RunHandleRegistry& r) { r.invalidate_handle(handle_id(2), InvalidationReason::OperatorKill); }, 3,
         Spawners{2}},
        {"an unavailable ancestor drops the links already found",
         {{.n = 1, .parent = 1}, {.n = 2, .parent = 1}, {.n = 3, .parent = 2}},
         [](RunHandleRegistry& r) { r.mark_unavailable(handle_id(1)); }, 3, std::nullopt},
        {"an invalidated start", {{.n = 1, .parent = 1}},
         [](RunHandleRegistry& r) { r.invalidate_handle(handle_id(1), InvalidationReason::OperatorKill); }, 1,
         Spawners{}},
        {"a chain as long as the budget", chain_of(64), nothing, 64, within_budget},
        {"a chain longer than the budget fails closed", chain_of(65), nothing, 65, std::nullopt},
    };
    // A new registry per case keeps invalidations and flags from one case out of the next.
    for (const Case& c : cases) {
        RunHandleRegistry registry;
        for (const TreeNode& node : c.nodes) add(registry, node);
        // Setup runs after the nodes are added, so invalidate_handle and mark_unavailable act on
        // handles that are already registered.
        c.setup(registry);
        EXPECT_EQ(spawners_of(delegation_chain(registry, handle_id(c.start))), c.expected) << c.name;
    }
}

// Parent 1 is unknown, so the walk yields exactly one link, built from handle 2. That link holds
// the text "tenant-2", agent 1 and the tenant uuid set on handle 2 itself.
TEST(RunDelegationChain, LinksCarryTheSpawnedHandlesTenant) {
    RunHandleRegistry registry;
    RunHandle h = make_handle({.n = 2, .parent = 1});
    h.tenant_uuid = uuid(IdKind::Tenant, 3);
    // Asserted first, so a refused registration stops the test instead of producing a misleading
    // chain comparison.
    ASSERT_TRUE(registry.register_handle(h).has_value());
    EXPECT_EQ(delegation_chain(registry, handle_id(2)),
              (std::vector<ChainLink>{{"tenant-2", agent_id(1), uuid(IdKind::Tenant, 3)}}));
}

}  // namespace
}  // namespace hm::subagent
