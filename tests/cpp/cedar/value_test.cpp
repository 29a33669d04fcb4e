#include <gtest/gtest.h>

#include <vector>

#include "cedar/value.hpp"

namespace {

using cedar::Set;
using cedar::Value;

TEST(CedarValue, SetsDropDuplicatesAtAnySize) {
    for (int n : {3, 16, 17, 500}) {
        std::vector<Value> items;
        for (int i = 0; i < n; ++i) {
            items.emplace_back(i % 7);
            items.emplace_back(std::to_string(i % 5));
            items.emplace_back(Set::from({Value(i % 3), Value(1)}));  // {0,1} {1} {2,1}
            items.emplace_back(cedar::Record::from({{"k", Value(i % 2)}}));
        }
        const std::size_t expected = static_cast<std::size_t>(std::min(n, 7) + std::min(n, 5) + std::min(n, 3) +
                                                              std::min(n, 2));
        auto s = Set::from(items);
        EXPECT_EQ(s.size(), expected) << n;
        std::vector<Value> reversed(items.rbegin(), items.rend());
        EXPECT_EQ(Value(s), Value(Set::from(reversed))) << n;
        EXPECT_TRUE(s.contains(Value(Set::from({Value(1), Value(2)}))));
        EXPECT_FALSE(s.contains(Value(Set::from({Value(3)}))));
    }
}

TEST(CedarValue, RecordsLookUpByNameAndCompareByContent) {
    auto r = cedar::Record::from({{"b", Value(2)}, {"a", Value(1)}, {"b", Value(3)}});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(*r.find("a"), Value(1));
    EXPECT_EQ(*r.find("b"), Value(3));  // the later duplicate wins
    EXPECT_EQ(r.find("c"), nullptr);
    EXPECT_EQ(Value(r), Value(cedar::Record::from({{"a", Value(1)}, {"b", Value(3)}})));
    EXPECT_FALSE(Value(r) == Value(cedar::Record::from({{"a", Value(1)}})));
}

TEST(CedarValue, CopiesShareTheirData) {
    Value s(std::string(1000, 'x'));
    Value copy = s;
    EXPECT_EQ(&s.as_string(), &copy.as_string());
    Value set(Set::from({Value(1), Value(2)}));
    Value set_copy = set;
    EXPECT_EQ(&set.as_set().elements(), &set_copy.as_set().elements());
}

}  // namespace
