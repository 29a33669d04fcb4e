/*
 * Checks that copies of a SharedStack share their nodes, and that values keep the address push
 * returned. A value lives until the last stack holding it lets go, and releasing a chain of a
 * million nodes does not overflow the call stack.
 */
#include "base/shared_stack.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(SharedStack, CopiesShareValuesThatKeepTheirAddresses) {
    base::SharedStack<int> first;
    const int* one = first.push(1);
    base::SharedStack<int> second = first;
    const int* two = second.push(2);
    // Assigning an empty stack drops first's hold, yet the pointer to 1 stays valid because second
    // still shares that node.
    first = {};  // the copy alone still holds 1
    EXPECT_EQ(*one, 1);
    EXPECT_EQ(*two, 2);
    std::vector<int> seen;
    second.each([&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{2, 1}));
}

TEST(SharedStack, ValuesGoWithTheLastStackHoldingThem) {
    auto value = std::make_shared<int>(7);
    std::weak_ptr<int> watch = value;
    {
        base::SharedStack<std::shared_ptr<int>> stack;
        stack.push(std::move(value));
        base::SharedStack<std::shared_ptr<int>> copy = stack;
        stack = {};
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

// A long stack is released node by node, not by one nested call per node.
TEST(SharedStack, ReleasingAMillionValuesDoesNotRecurse) {
    base::SharedStack<int> stack;
    for (int i = 0; i < 1'000'000; ++i) stack.push(i);
    // The lower million values are shared, so the two releases below drop first the upper million
    // held by stack alone and then the shared rest.
    base::SharedStack<int> shared_bottom = stack;
    for (int i = 0; i < 1'000'000; ++i) stack.push(i);
    stack = {};
    shared_bottom = {};
    SUCCEED();
}

}  // namespace
