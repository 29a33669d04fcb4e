/*
 * Checks cedar::Value and its Set and Record containers. Sets drop duplicates whatever the input
 * size and order, and equality agrees with cedar::hash_value on values that are equal in substance
 * but spelled differently. Large sets answer membership exactly as a linear scan would, records
 * keep the last of repeated names, and copies point at the same stored data. Small helpers build
 * extension values from text and two-element sets, and provide the brute-force membership oracle
 * that the large-set test compares against.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cedar/extension_types.hpp"
#include "cedar/value.hpp"

namespace {

using cedar::Set;
using cedar::Value;

// Callers pass only text meant to parse: the parse result is unwrapped with value() without a
// check.
Value ip(const std::string& text) { return cedar::make_value(cedar::ext::IpAddr::parse(text).value()); }
Value decimal(const std::string& text) { return cedar::make_value(cedar::ext::Decimal::parse(text).value()); }
// The result is a set, so pair(7, -7) equals pair(-7, 7), and pair(7, 7) is the one-element set
// {7}.
Value pair(std::int64_t a, std::int64_t b) { return Value(Set::from({Value(a), Value(b)})); }

// What a set must answer, worked out by brute force over its elements.
bool scanned_contains(const Set& s, const Value& v) {
    for (const auto& e : s)
        if (e == v) return true;
    return false;
}

TEST(CedarValue, SetsDropDuplicatesAtAnySize) {
    for (int n : {3, 16, 17, 500}) {
        std::vector<Value> items;
        for (int i = 0; i < n; ++i) {
            items.emplace_back(i % 7);
            items.emplace_back(std::to_string(i % 5));
            items.emplace_back(Set::from({Value(i % 3), Value(1)}));  // {0,1} {1} {2,1}
            items.emplace_back(cedar::Record::from({{"k", Value(i % 2)}}));
        }
        // Each kind contributes as many distinct values as its modulus allows, capped by n. For n
        // = 3 that is 3 longs, 3 strings, 3 sets and 2 records, 11 in all; for n = 16 it is 7 + 5
        // + 3 + 2 = 17.
        const std::size_t expected = static_cast<std::size_t>(std::min(n, 7) + std::min(n, 5) + std::min(n, 3) +
                                                              std::min(n, 2));
        auto s = Set::from(items);
        EXPECT_EQ(s.size(), expected) << n;
        std::vector<Value> reversed(items.rbegin(), items.rend());
        // Building from the reversed input must give an equal set, so set equality cannot depend
        // on insertion order.
        EXPECT_EQ(Value(s), Value(Set::from(reversed))) << n;
        // {1, 2} is found because it equals the stored {2,1}, while {3} never occurs among the
        // inputs.
        EXPECT_TRUE(s.contains(Value(Set::from({Value(1), Value(2)}))));
        EXPECT_FALSE(s.contains(Value(Set::from({Value(3)}))));
    }
}

TEST(CedarValue, EqualValuesHashAlikeAndNearValuesApart) {
    struct Case {
        Value a, b;
        bool equal;
    };
    const Case cases[] = {
        {decimal("1.2"), decimal("1.2000"), true},
        {decimal("-0.0"), decimal("0.0"), true},
        {decimal("1.2"), decimal("1.2001"), false},
        {ip("10.0.0.1"), ip("10.0.0.1/32"), true},
        {ip("::1"), ip("0:0:0:0:0:0:0:1"), true},
        {ip("10.0.0.1/24"), ip("10.0.0.2/24"), false},
        {ip("10.0.0.1/24"), ip("10.0.0.1/25"), false},
        {ip("10.0.0.1"), ip("::a00:1"), false},
        {ip("::1"), ip("::1:0:0:0:0"), false},  // differs only in the high 64 bits
        {cedar::make_value(cedar::ext::Duration::from_milliseconds(5)),
         cedar::make_value(cedar::ext::Duration::from_milliseconds(6)), false},
        {cedar::make_value(cedar::ext::DateTime::from_epoch_milliseconds(5)),
         cedar::make_value(cedar::ext::Duration::from_milliseconds(5)), false},
        // Pairs whose plain hash sums coincide.
        {pair(1, -1), pair(2, -2), false},
        {pair(0, 3), pair(1, 2), false},
        {Value(Set::from({pair(1, -1), pair(2, -2)})), Value(Set::from({pair(3, -3), pair(4, -4)})), false},
        {Value(Set::from({Value(1), Value(2), Value(3)})), Value(Set::from({Value(3), Value(1), Value(2)})), true},
        {Value(cedar::Record::from({{"a", Value(1)}, {"b", Value(-1)}})),
         Value(cedar::Record::from({{"a", Value(-1)}, {"b", Value(1)}})), false},
        {Value(1), Value(true), false},
        {Value("1"), Value(1), false},
    };
    for (const auto& c : cases) {
        const std::string shown = c.a.to_cedar() + " vs " + c.b.to_cedar();
        EXPECT_EQ(c.a == c.b, c.equal) << shown;
        // Besides consistency, each unequal case must also hash differently, so a hash collision
        // among these near values fails the test.
        EXPECT_EQ(cedar::hash_value(c.a) == cedar::hash_value(c.b), c.equal) << shown;
    }
}

TEST(CedarValue, LargeSetsAnswerAsAScanWould) {
    // Many distinct values of every kind whose old hashes clashed: extension
    // values, [i, -i] pairs, and nested sets.
    std::vector<Value> items;
    for (int i = 0; i < 300; ++i) {
        items.push_back(ip("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)));
        items.push_back(decimal(std::to_string(i) + ".5"));
        items.push_back(pair(i, -i));
        items.push_back(Value(i));
    }
    // Four kinds over 300 rounds give 1200 values, all distinct: pair(0, 0) is the set {0}, not
    // the long 0.
    const std::size_t distinct = items.size();
    std::vector<Value> doubled = items;
    // Every value now appears twice, the second copy in reverse order, so the set must keep
    // exactly one of each.
    doubled.insert(doubled.end(), items.rbegin(), items.rend());
    const Set big = Set::from(doubled);
    ASSERT_EQ(big.size(), distinct);
    EXPECT_EQ(big.elements().front(), items.front());  // first-insertion order survives

    const Value probes[] = {ip("10.0.1.43"), ip("10.0.1.44"), ip("10.0.0.1/31"), decimal("299.5"),
                            decimal("300.5"), pair(7, -7), pair(7, 7), pair(-7, 7), Value(299),
                            Value(300), Value(Set::from({Value(0)})), Value("10.0.0.1")};
    for (const auto& v : probes) EXPECT_EQ(big.contains(v), scanned_contains(big, v)) << v.to_cedar();

    // Equality in both directions between indexed and small sets, and against
    // one that differs in a single element.
    const std::vector<Value> few(items.begin(), items.begin() + 10);
    std::vector<Value> few_repeated = few;
    for (int i = 0; i < 3; ++i) few_repeated.insert(few_repeated.end(), few.begin(), few.end());
    // indexed_small receives 40 entries holding the same 10 values, so two equal sets are reached
    // from inputs of different length.
    const Set small = Set::from(few), indexed_small = Set::from(few_repeated);
    EXPECT_EQ(Value(small), Value(indexed_small));
    EXPECT_EQ(Value(indexed_small), Value(small));
    std::vector<Value> reversed(items.rbegin(), items.rend());
    EXPECT_EQ(Value(big), Value(Set::from(reversed)));
    // reversed.back() is items.front(), the address 10.0.0.0. Replacing it with the long -1, which
    // equals no item, keeps the size at 1200 but changes one element.
    reversed.back() = Value(-1);
    EXPECT_FALSE(Value(big) == Value(Set::from(reversed)));
    EXPECT_FALSE(Value(Set::from(reversed)) == Value(big));
}

TEST(CedarValue, RecordsLookUpByNameAndCompareByContent) {
    auto r = cedar::Record::from({{"b", Value(2)}, {"a", Value(1)}, {"b", Value(3)}});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(*r.find("a"), Value(1));
    EXPECT_EQ(*r.find("b"), Value(3));  // the later duplicate wins
    EXPECT_EQ(r.find("c"), nullptr);
    // Field order in the input does not matter, while a record holding only a subset of the fields
    // is unequal.
    EXPECT_EQ(Value(r), Value(cedar::Record::from({{"a", Value(1)}, {"b", Value(3)}})));
    EXPECT_FALSE(Value(r) == Value(cedar::Record::from({{"a", Value(1)}})));
}

TEST(CedarValue, CopiesShareTheirData) {
    Value s(std::string(1000, 'x'));
    Value copy = s;
    // Equal addresses show the copy refers to the same string storage rather than holding its own.
    EXPECT_EQ(&s.as_string(), &copy.as_string());
    Value set(Set::from({Value(1), Value(2)}));
    Value set_copy = set;
    EXPECT_EQ(&set.as_set().elements(), &set_copy.as_set().elements());
    EXPECT_EQ(set.as_set().hash(), set_copy.as_set().hash());
}

}  // namespace
