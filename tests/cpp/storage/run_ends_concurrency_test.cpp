// Many threads reporting run ends at once: the earliest end of each id wins.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/storage/run_ends_fixture.hpp"

namespace hm::storage {
namespace {

using testing::at;

using RunEndsConcurrency = testing::RunEndsTest;

TEST_F(RunEndsConcurrency, ConcurrentReportsOfOneRunKeepTheEarliest) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    const Instant base = at("2024-05-01T10:00:00Z");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Every thread reports the shared run, its own run and reads in between.
                const Instant ended = base.plus_seconds(1 + (t * kPerThread + i) % 997);
                ASSERT_TRUE(store->record_run_end(RunEnd{"shared", "shared-2", ended}));
                ASSERT_TRUE(store->record_run_end(RunEnd{"run-" + std::to_string(t), std::nullopt, ended}));
                ASSERT_TRUE(store->run_end_of(RunEndQuery{{"shared"}, {"shared-2"}}).has_value());
                EXPECT_TRUE(store->has_run_ended("shared"));
            }
        });
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(end_of({"shared"}), base.plus_seconds(1));
    EXPECT_EQ(end_of({}, {"shared-2"}), base.plus_seconds(1));
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(store->has_run_ended("run-" + std::to_string(t)));
}

}  // namespace
}  // namespace hm::storage
