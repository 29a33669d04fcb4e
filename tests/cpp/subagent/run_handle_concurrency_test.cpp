// Several threads registering, looking up, narrowing, invalidating and
// severing at once: no known handle ever looks unknown, first invalidation
// records never change, and (under the sanitizer build) no memory errors.
#include <algorithm>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/subagent_attenuation/narrowing.hpp"
#include "core/subagent_attenuation/run_delegation_chain.hpp"
#include "core/subagent_attenuation/severing.hpp"
#include "tests/cpp/subagent/run_tree_support.hpp"

namespace hm::subagent {
namespace {

using namespace testing;

constexpr std::uint64_t kThreads = 8;
constexpr std::uint64_t kPerThread = 300;
constexpr std::uint64_t kShared = 64;
constexpr std::uint64_t kFirstShared = 1'000'000;

bool known(const RunHandleLookup& found) { return found.live() != nullptr || found.invalidated() != nullptr; }

TEST(RunHandleConcurrency, ThreadsSharingOneRegistry) {
    RunHandleRegistry registry;
    for (std::uint64_t s = 0; s < kShared; ++s) add(registry, {.n = kFirstShared + s, .parent = kFirstShared + s});

    std::vector<std::vector<std::pair<Uuid, InvalidationRecord>>> observed(kThreads);
    std::vector<std::thread> threads;
    for (std::uint64_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread grows its own chain of runs below its own root.
            const std::uint64_t root = (t + 1) * 10'000;
            add(registry,
                {.n = root, .parent = root, .granted = scope({"read", "write"}), .role = RunHandleRole::Root});
            for (std::uint64_t i = 1; i <= kPerThread; ++i) {
                const std::uint64_t n = root + i;
                ASSERT_TRUE(registry.register_handle(
                    make_handle({.n = n, .parent = n - 1, .granted = scope({"read", "write"})})));
                ASSERT_NE(registry.lookup_handle(handle_id(n)).live(), nullptr);

                // Walked whole while the chain fits the walk, refused once it does not.
                const auto chain = delegation_chain(registry, handle_id(n));
                if (i < kDelegationChainBudget) {
                    ASSERT_TRUE(chain.has_value());
                    EXPECT_EQ(chain->size(), i);
                } else {
                    EXPECT_FALSE(chain.has_value());
                }

                // The shared runs are invalidated by whichever thread gets there first.
                const Uuid shared = handle_id(kFirstShared + (i * 7 + t) % kShared);
                EXPECT_TRUE(known(registry.lookup_handle(shared)));
                EXPECT_TRUE(known(registry.resolve_run_handle(shared)));
                if (i % 3 == t % 3) {
                    const auto reason =
                        t % 2 == 0 ? InvalidationReason::OutOfScopeToolCall : InvalidationReason::TimeBudgetExceeded;
                    registry.invalidate_handle(shared, reason);
                    const RunHandleLookup after = registry.lookup_handle(shared);
                    ASSERT_NE(after.invalidated(), nullptr);
                    observed[t].emplace_back(shared, *after.invalidated());
                }
                if (i % 50 == 0) {
                    const GrantedScope narrower = scope({"read"}, {}, {}, 3, static_cast<std::uint32_t>(600 - i));
                    narrow_handle_scope(registry, handle_id(root), narrower);
                    std::unordered_set<Uuid> visited{handle_id(root)};
                    EXPECT_EQ(renarrow_descendants(registry, handle_id(root), narrower, visited), i);
                }
            }
            EXPECT_EQ(sever_handle_subtree(registry, handle_id(root)),
                      (SeverOutcome{SeverOutcome::Severed{kPerThread, false}}));
        });
    for (std::thread& thread : threads) thread.join();

    for (const auto& per_thread : observed)
        for (const auto& [id, record] : per_thread) {
            const RunHandleLookup now = registry.lookup_handle(id);
            ASSERT_NE(now.invalidated(), nullptr);
            EXPECT_EQ(*now.invalidated(), record) << "a first invalidation record changed";
        }
    for (std::uint64_t t = 0; t < kThreads; ++t)
        for (std::uint64_t i = 0; i <= kPerThread; ++i)
            EXPECT_FALSE(registry.is_live(handle_id((t + 1) * 10'000 + i)));
}

}  // namespace
}  // namespace hm::subagent
