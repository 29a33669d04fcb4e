// Many threads reporting run ends at once: the earliest end of each id wins.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/storage/in_memory_run_ends.hpp"
#include "tests/cpp/storage/test_clock.hpp"

namespace hm::storage {
namespace {

using testing::at;

class RunEndsConcurrency : public ::testing::Test {
protected:
    std::optional<Instant> end_of(std::vector<std::string> run_ids, std::vector<std::string> secondary_ids = {}) {
        auto found = store->run_end_of(RunEndQuery{std::move(run_ids), std::move(secondary_ids)});
        EXPECT_TRUE(found.has_value());
        return found.value_or(std::nullopt);
    }

    std::shared_ptr<RunEndsStore> store = std::make_shared<InMemoryRunEnds>();
};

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
