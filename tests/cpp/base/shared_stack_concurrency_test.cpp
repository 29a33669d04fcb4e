// Versions of one stack walked and released on several threads at once: the
// thread that frees a shared node must see every other thread's reads of it
// as done (the thread sanitizer checks this run).
#include "base/shared_stack.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SharedStackConcurrency, VersionsSharingOneLineAreWalkedAndReleasedOnManyThreads) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    constexpr int kShared = 64;
    for (int round = 0; round < kRounds; ++round) {
        base::SharedStack<std::unique_ptr<int>> line;
        for (int i = 1; i <= kShared; ++i) line.push(std::make_unique<int>(i));
        std::vector<base::SharedStack<std::unique_ptr<int>>> versions(kThreads, line);
        for (int t = 0; t < kThreads; ++t) versions[t].push(std::make_unique<int>(1000 + t));
        line = {};  // from here the threads' versions alone hold the shared nodes

        std::vector<long> sums(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                base::SharedStack<std::unique_ptr<int>> mine = std::move(versions[t]);
                mine.each([&](const std::unique_ptr<int>& v) { sums[t] += *v; });
                // `mine` goes here, racing the other threads' walks and releases.
            });
        for (std::thread& thread : threads) thread.join();
        for (int t = 0; t < kThreads; ++t) ASSERT_EQ(sums[t], kShared * (kShared + 1) / 2 + 1000 + t);
    }
}

}  // namespace
