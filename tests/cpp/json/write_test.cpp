/*
 * Tests the JSON writer: shortest round-trip doubles, minimal string escaping, compact output in
 * insertion order, and appending to existing text. It also tests Object's set and erase order
 * rules.
 */
#include "core/json/write.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "core/json/parse.hpp"

namespace hm::json {
namespace {

std::string double_text(double d) {
    std::string out;
    write_double(d, out);
    return out;
}

// 9007199254740992.0 (2^53) is still below 1e16, so it is written as a plain decimal. Whole values
// keep a ".0" so they read back as floats, and NaN and both infinities are written as null.
TEST(Write, DoublesInShortestRoundTripForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-2.5, "-2.5"},
        {100.0, "100.0"},
        {0.1, "0.1"},
        {123456.789, "123456.789"},
        // Plain decimals from 1e-5 up to below 1e16, exponent form outside.
        {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"},
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {1e20, "1e20"},
        {0.00001, "0.00001"},
        {0.0000123, "0.0000123"},
        {1e-6, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(double_text(c.value), c.text) << c.text;
}

// Reinterprets random 64-bit patterns as doubles and skips non-finite ones, since those are
// written as null and cannot read back. The fixed seed makes every run test the same values.
TEST(Write, DoublesReadBackBitForBit) {
    std::mt19937_64 random(20240501);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::bit_cast<double>(random());
        if (!std::isfinite(d)) continue;
        const std::string text = double_text(d);
        auto back = parse(text);
        ASSERT_TRUE(back && back->is_f64()) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->as_f64()), std::bit_cast<std::uint64_t>(d)) << text;
    }
}

TEST(Write, StringsEscapeOnlyQuotesBackslashesAndControls) {
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f \xC3\xA9 \xF0\x9F\x98\x80", "\"\x7f \xC3\xA9 \xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        std::string out;
        write_string(c.text, out);
        EXPECT_EQ(out, c.written);
    }
}

// Whatever the output holds and however full it is, writing appends after it.
TEST(Write, AppendsAfterWhatTheOutputHolds) {
    const Value value(Object{{"plain", "a long enough text to need room"}, {"k\ney", "v"}});
    const std::string written = R"({"plain":"a long enough text to need room","k\ney":"v"})";
    // The held lengths straddle small-string and capacity boundaries. shrink_to_fit forces the
    // write to grow the buffer, while reserve leaves it room to write in place.
    for (const std::size_t held : {0, 1, 15, 16, 31, 64, 200}) {
        for (const bool full : {true, false}) {
            std::string out(held, 'x');
            if (full) out.shrink_to_fit();
            else out.reserve(held + written.size());
            write(value, out);
            EXPECT_EQ(out, std::string(held, 'x') + written) << held << (full ? " full" : " with room");
        }
    }
}

TEST(Write, CompactValuesInInsertionOrder) {
    // The int64 minimum and the uint64 maximum must be written exactly. Keys stay in insertion
    // order, not sorted order.
    Object inner{{"z", Value(std::int64_t{-9223372036854775807 - 1})}, {"a", Value(std::numeric_limits<std::uint64_t>::max())}};
    const Value value(Object{{"b", Value(Array{Value(), Value(true), Value(1.5), Value("x")})}, {"a", Value(std::move(inner))}});
    EXPECT_EQ(to_string(value), R"({"b":[null,true,1.5,"x"],"a":{"z":-9223372036854775808,"a":18446744073709551615}})");
    // Writing appends.
    std::string out = "prefix:";
    write(Value(Array{}), out);
    EXPECT_EQ(out, "prefix:[]");
}

TEST(Write, ParsedTextWritesBackUnchangedWhenCompact) {
    const char* texts[] = {
        R"({"principal":"User::\"alice\"","context":{"n":[1,-2,3.25,1e-7,null],"s":"tab\tnl\n\u0001"},"z":{}})",
        R"([[],[[]],{"":""},18446744073709551615,-9223372036854775808,1e300])",
    };
    for (const char* text : texts) {
        auto value = parse(text);
        ASSERT_TRUE(value.has_value()) << text;
        // The round trip holds only because each text is already compact, keeps escapes in the
        // writer's own form, and gives numbers in the writer's shortest form.
        EXPECT_EQ(to_string(*value), text);
    }
}

TEST(Object, SetKeepsPlaceAndEraseMovesLastIntoTheGap) {
    const auto keys = [](const Object& o) {
        std::string out;
        for (const Member& m : o) out += m.key;
        return out;
    };
    Object o{{"a", Value(1)}, {"b", Value(2)}, {"c", Value(3)}, {"d", Value(4)}};
    // set on an existing key replaces the value in place, and set on a new key appends it at the
    // end.
    o.set("b", Value(20));
    o.set("e", Value(5));
    EXPECT_EQ(keys(o), "abcde");
    EXPECT_EQ(*o.find("b"), Value(20));
    // Moves the last member, e, into b's slot, so abcde becomes aecd. erase_ordered instead shifts
    // the later members down and keeps their order, and either erase returns false when the key is
    // absent.
    EXPECT_TRUE(o.erase("b"));
    EXPECT_EQ(keys(o), "aecd");
    EXPECT_FALSE(o.erase("b"));
    EXPECT_TRUE(o.erase_ordered("e"));
    EXPECT_EQ(keys(o), "acd");
    EXPECT_TRUE(o.erase("d"));  // the last member: nothing moves
    EXPECT_EQ(keys(o), "ac");
}

}  // namespace
}  // namespace hm::json
