// A run tree far deeper than any call stack could recurse through.
#include <unordered_set>

#include <gtest/gtest.h>

#include "core/subagent_attenuation/narrowing.hpp"
#include "core/subagent_attenuation/run_delegation_chain.hpp"
#include "core/subagent_attenuation/severing.hpp"
#include "tests/cpp/subagent/run_tree_support.hpp"

namespace hm::subagent {
namespace {

using namespace testing;

constexpr std::uint64_t kDepth = 100'000;

TEST(RunDeepTree, ChainOfAHundredThousandHandles) {
    RunHandleRegistry registry;
    add(registry, {.n = 1, .parent = 1, .granted = scope({"read", "write"}), .role = RunHandleRole::Root});
    for (std::uint64_t n = 2; n <= kDepth; ++n)
        ASSERT_TRUE(
            registry.register_handle(make_handle({.n = n, .parent = n - 1, .granted = scope({"read", "write"})})));

    narrow_handle_scope(registry, handle_id(1), scope({"read"}));
    std::unordered_set<Uuid> visited{handle_id(1)};
    EXPECT_EQ(renarrow_descendants(registry, handle_id(1), scope({"read"}), visited), kDepth - 1);
    EXPECT_EQ(registry.live_scope(handle_id(kDepth)), scope({"read"}));

    // Far deeper than the ancestor walk goes: the chain cannot be vouched for.
    EXPECT_FALSE(delegation_chain(registry, handle_id(kDepth)).has_value());

    EXPECT_EQ(sever_handle_subtree(registry, handle_id(1)), (SeverOutcome{SeverOutcome::Severed{kDepth - 1, false}}));
    EXPECT_EQ(registry.lookup_handle(handle_id(kDepth)).invalidated()->reason,
              InvalidationReason::ParentHandleInvalidated);
}

}  // namespace
}  // namespace hm::subagent
