// Many threads at once on one bundle: no lost writes, one winner per id, and
// (under the sanitizer build) no data races or memory errors.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/tenant.hpp"
#include "core/storage/storage.hpp"

namespace hm::storage {
namespace {

// 8 threads times 200 iterations gives the 1,600 records of each kind that the final checks
// expect.
constexpr int kThreads = 8;
constexpr int kPerThread = 200;

// The body receives its thread index, which the test builds unique ids from. Every thread is
// joined before returning, so checks made afterwards see all the writes.
template <typename Body>
void run_threads(Body body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
    for (std::thread& thread : threads) thread.join();
}

// ASSERTs inside the lambda return only from that thread's body; the failure is still recorded for
// the test.
TEST(StoreConcurrency, ConcurrentWritersAndReadersLoseNothing) {
    const Storage storage = make_in_memory_storage();
    Session shared;
    shared.id = "shared";
    shared.agent_id = "agent";
    ASSERT_TRUE(storage.session_store->create_session(shared).has_value());

    // Atomic because all eight threads may increment it at once. Exactly one of the eight creates
    // of "contested" must succeed.
    std::atomic<int> shared_policy_wins = 0;
    run_threads([&](int t) {
        Policy contested;
        contested.id = "contested";
        contested.active = true;
        if (storage.policy_store->create_policy(contested).has_value()) ++shared_policy_wins;

        for (int i = 0; i < kPerThread; ++i) {
            // Ids like "3-17" (thread 3, iteration 17) are unique across threads, so every
            // per-iteration create is expected to succeed.
            const std::string id = std::to_string(t) + "-" + std::to_string(i);
            Policy policy;
            policy.id = "p" + id;
            policy.active = true;
            ASSERT_TRUE(storage.policy_store->create_policy(policy).has_value());

            User user;
            user.id = "u" + id;
            user.name = id;
            ASSERT_TRUE(storage.user_store->create_user(user).has_value());

            // All threads bump the same session's counter and add events to it. A final count of
            // 1,600 shows that no update was lost.
            ASSERT_TRUE(storage.session_store->increment_action_count("shared").has_value());
            SessionEvent event;
            event.session_id = "shared";
            ASSERT_TRUE(storage.session_store->append_event(event).has_value());

            RunScopeParams params;
            params.params_key = "p";
            // A day to live: none may expire while a slow (sanitized) run goes on.
            ASSERT_TRUE(storage.run_scope_store->create(params, "g", "l", {}, 86'400, std::nullopt, std::nullopt));

            // Readers interleaved with the writers.
            ASSERT_TRUE(storage.policy_store->list_active_policies().has_value());
            ASSERT_TRUE(storage.user_store->list_tenant_users(DEFAULT_TENANT_ID, 5, 0).has_value());
            ASSERT_TRUE(storage.session_store->get_session("shared").has_value());
            ASSERT_TRUE(storage.run_scope_store->list_live_by_group_key("g").has_value());
            // A sweep runs on every 50th iteration alongside the creates. With day-long budgets it
            // should remove nothing, so all 1,600 run scopes stay live.
            if (i % 50 == 0) {
                ASSERT_TRUE(storage.run_scope_store->sweep_expired().has_value());
            }
        }
    });

    constexpr std::size_t kTotal = kThreads * kPerThread;
    EXPECT_EQ(shared_policy_wins.load(), 1);
    // The extra one is the single "contested" policy.
    EXPECT_EQ(storage.policy_store->count_policies().value(), kTotal + 1);
    // Users are created without naming a tenant, yet the test expects all of them to be listed
    // under DEFAULT_TENANT_ID.
    EXPECT_EQ(storage.user_store->list_tenant_users(DEFAULT_TENANT_ID, 1, 0).value().total, kTotal);
    EXPECT_EQ(storage.session_store->get_session("shared").value()->action_count, kTotal);
    EXPECT_EQ(storage.session_store->list_events("shared", std::nullopt).value().size(), kTotal);
    EXPECT_EQ(storage.run_scope_store->list_live_by_group_key("g").value().size(), kTotal);
    EXPECT_EQ(storage.run_scope_store->list_unexpired_by_params_key("p").value().size(), kTotal);
}

}  // namespace
}  // namespace hm::storage
