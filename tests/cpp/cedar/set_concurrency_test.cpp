// Threads reading one shared set at once, all of them first to ask for the
// hashes it caches: every thread gets the same hashes and answers, and (under
// the thread sanitizer build) no data race.
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cedar/value.hpp"

namespace {

using cedar::Set;
using cedar::Value;

constexpr int kThreads = 8;
constexpr int kPairs = 200;

Set pairs(int first) {
    std::vector<Value> items;
    for (int i = first; i < first + kPairs; ++i) items.emplace_back(Set::from({Value(i), Value(-i)}));
    return Set::from(std::move(items));
}

TEST(SetConcurrency, FirstHashesRacedForAreTheSameEverywhere) {
    const Set shared = pairs(1);
    std::vector<std::uint64_t> hashes(kThreads);
    std::vector<int> answers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // The set's own hash covers the hash of every pair inside it.
            hashes[t] = shared.hash();
            answers[t] = (shared == pairs(1) ? 1 : 0) + (shared == pairs(t + 2) ? 2 : 0) +
                         (shared.contains(Value(Set::from({Value(-7), Value(7)}))) ? 4 : 0) +
                         (shared.contains(Value(Set::from({Value(7), Value(8)}))) ? 8 : 0);
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(hashes[t], pairs(1).hash()) << t;
        EXPECT_EQ(answers[t], 1 + 4) << t;
    }
}

}  // namespace
