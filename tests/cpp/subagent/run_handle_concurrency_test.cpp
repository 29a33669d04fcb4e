// Several threads registering, looking up, narrowing, invalidating and
// severing at once: no known handle ever looks unknown, first invalidation
// records never change, and (under the sanitizer build) no memory errors.
#include <algorithm>
#include <atomic>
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

// One thread invalidates handles in turn while readers spin on the handle
// being invalidated: each answer must be one the handle had at some moment,
// Live or Invalidated, never unknown. The readers wait for each handle to
// be announced and the invalidator for a reader to be spinning on it, so
// every invalidation lands while lookups are in flight.
TEST(RunHandleConcurrency, AHandleBeingInvalidatedNeverLooksUnknown) {
    constexpr std::uint64_t kHandles = 20'000;
    constexpr int kReaders = 3;
    RunHandleRegistry registry;
    for (std::uint64_t n = 1; n <= kHandles; ++n) add(registry, {.n = n, .parent = n});

    std::atomic<std::uint64_t> current{0};  // the handle being invalidated; 0 before the first
    std::atomic<std::uint64_t> seen_by_a_reader{0};
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> unknown_lookups{0}, unknown_resolves{0}, unavailable_resolves{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            while (!done.load(std::memory_order_acquire)) {
                const std::uint64_t n = current.load(std::memory_order_acquire);
                if (n == 0) continue;
                seen_by_a_reader.store(n, std::memory_order_release);
                const Uuid id = handle_id(n);
                if (!known(registry.lookup_handle(id))) unknown_lookups.fetch_add(1);
                const RunHandleLookup resolved = registry.resolve_run_handle(id);
                if (resolved.unavailable()) unavailable_resolves.fetch_add(1);
                else if (!known(resolved)) unknown_resolves.fetch_add(1);
            }
        });
    for (std::uint64_t n = 1; n <= kHandles; ++n) {
        current.store(n, std::memory_order_release);
        while (seen_by_a_reader.load(std::memory_order_acquire) != n) std::this_thread::yield();
        registry.invalidate_handle(handle_id(n), InvalidationReason::OutOfScopeToolCall);
    }
    done.store(true, std::memory_order_release);
    for (std::thread& reader : readers) reader.join();

    EXPECT_EQ(unknown_lookups.load(), 0u) << "lookup_handle answered NotFound for a handle being invalidated";
    EXPECT_EQ(unknown_resolves.load(), 0u);
    EXPECT_EQ(unavailable_resolves.load(), 0u) << "resolve_run_handle answered Unavailable for a known handle";
}

// Severs of one root running at once, the later ones starting while the
// first is invalidating: each reports every descendant, and the log keeps
// the whole list.
TEST(RunHandleConcurrency, SeversOfOneRootAgreeOnTheirList) {
    constexpr std::uint64_t kChildren = 2'000;
    constexpr int kLateSeverers = 3;
    for (int round = 0; round < 3; ++round) {
        RunHandleRegistry registry;
        add(registry, {.n = 1, .parent = 1, .role = RunHandleRole::Root});
        std::vector<Uuid> children;
        for (std::uint64_t n = 2; n < 2 + kChildren; ++n) {
            add(registry, {.n = n, .parent = 1});
            children.push_back(handle_id(n));
        }
        std::vector<SeverOutcome> outcomes(1 + kLateSeverers);
        std::vector<std::thread> severers;
        for (int s = 1; s <= kLateSeverers; ++s)
            severers.emplace_back([&, s] {
                while (!registry.is_invalidated(children.front())) std::this_thread::yield();
                outcomes[s] = sever_handle_subtree(registry, handle_id(1));
            });
        outcomes[0] = sever_handle_subtree(registry, handle_id(1));
        for (std::thread& severer : severers) severer.join();

        for (const SeverOutcome& outcome : outcomes) {
            ASSERT_NE(outcome.severed(), nullptr);
            EXPECT_EQ(outcome.severed()->count, kChildren);
        }
        EXPECT_EQ(registry.sever_record(handle_id(1)), (SeverRecord{children, true}));
    }
}

}  // namespace
}  // namespace hm::subagent
