/*
 * Tests hm::json::parse through the compact text of to_string. outcome() turns either the parsed
 * value or the error, with its line and column, into one string, so most rows are a single text
 * comparison. The cases cover literals, escapes and surrogate pairs, and which number kind results
 * at the integer limits. They also cover syntax errors with their positions, the nesting depth
 * limit, and repeated keys in objects too large for a short scan.
 */
#include "core/json/parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>

#include "core/json/write.hpp"

namespace hm::json {
namespace {

struct TextCase {
    std::string text;
    std::string expected;  // compact text of the value, or the error with its position
};

// Success and failure share one string type, so a row can expect either one.
std::string outcome(std::string_view text) {
    auto value = parse(text);
    return value ? to_string(*value) : value.error().to_string();
}

// Doubles are written with a fraction, so 1e2 reads back as 100.0. An underflow such as 1e-400
// becomes 0.0 rather than an error, unlike the 1e400 overflow tested below.
TEST(Parse, ReadsValues) {
    const TextCase cases[] = {
        {"null", "null"},
        {" \t\r\n true \n", "true"},
        {"[false,null,[],{}]", "[false,null,[],{}]"},
        {R"( { "a" : [ 1 , { "b" : "c" } ] } )", R"({"a":[1,{"b":"c"}]})"},
        {R"("\"\\\/\b\f\n\r\t\u001f\u00e9")", R"("\"\\/\b\f\n\r\t\u001fé")"},
        {R"("\ud83d\ude00 é")", "\"\xF0\x9F\x98\x80 \xC3\xA9\""},
        {R"("a\u0000b")", "\"a\\u0000b\""},
        // A repeated key keeps its first place and takes the last value.
        {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        // Keys are compared after their escapes are resolved.
        {R"({"a":1,"\u0061":2})", R"({"a":2})"},
        {"[0.1,2.5,1e2,1E-2,-0.0,1e-400]", "[0.1,2.5,100.0,0.01,-0.0,0.0]"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// Counts from 1 to 3000 repeats make the unescaped buffer grow many times inside a single string.
TEST(Parse, LongStringsWithEscapes) {
    // Escaped text is unescaped into a buffer that grows as it goes.
    for (const int repeats : {1, 7, 100, 3000}) {
        std::string text = "\"", expected;
        for (int i = 0; i < repeats; ++i) {
            text += R"(ab\"\\\u00e9\ud83d\ude00\n)";
            expected += "ab\"\\\xC3\xA9\xF0\x9F\x98\x80\n";
        }
        text += '"';
        auto value = parse(text);
        ASSERT_TRUE(value && value->is_string()) << repeats;
        EXPECT_EQ(value->as_string(), expected) << repeats;
    }
}

// An integer that fits uint64 stays unsigned, and one more becomes a double. A negative integer
// that fits int64 stays signed, and one below the minimum becomes a double. Any fraction or
// exponent gives a double, even for a whole value. 9007199254740993 is 2^53+1: as an integer it is
// kept exactly, but written with .0 it rounds to the nearest double, 9007199254740992.0.
TEST(Parse, NumberKindsAtTheIntegerBoundaries) {
    constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto i64_min = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* text;
        Value expected;
    } cases[] = {
        {"0", Value(std::uint64_t{0})},
        {"18446744073709551615", Value(u64_max)},
        {"18446744073709551616", Value(18446744073709551616.0)},
        {"-1", Value(std::int64_t{-1})},
        {"-9223372036854775808", Value(i64_min)},
        {"-9223372036854775809", Value(-9223372036854775809.0)},
        {"1.0", Value(1.0)},
        {"1e0", Value(1.0)},
        {"123456789012345678901234567890", Value(1.2345678901234568e29)},
        // Correctly rounded, not off by one unit in the last place.
        {"2.2250738585072011e-308", Value(2.2250738585072011e-308)},
        {"9007199254740993", Value(std::uint64_t{9007199254740993})},
        {"9007199254740993.0", Value(9007199254740992.0)},
    };
    for (const auto& c : cases) {
        auto value = parse(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.expected) << c.text;
        // Equal values alone do not fix which variant alternative holds the number, so the index
        // is compared as well.
        EXPECT_EQ(value->storage().index(), c.expected.storage().index()) << c.text;
    }
    // "-0" has no signed-integer form that keeps its sign: it reads as the double -0.0.
    auto negative_zero = parse("-0");
    ASSERT_TRUE(negative_zero && negative_zero->is_f64());
    EXPECT_TRUE(std::signbit(negative_zero->as_f64()));
}

TEST(Parse, SyntaxFaultsWithTheirPositions) {
    const TextCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\n\n  x", "expected value at line 3 column 3"},
        {"{\r\n\"a\":tru}", "expected ident at line 2 column 8"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {R"({"a":1,2})", "key must be a string at line 1 column 8"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {R"("a\x")", "invalid escape at line 1 column 4"},
        {R"("a\u12g4")", "invalid escape at line 1 column 8"},
        {R"("a\u12")", "EOF while parsing a string at line 1 column 7"},
        {"\"a\x01b\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
        {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
        {R"("\ud800)", "EOF while parsing a string at line 1 column 7"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.a", "invalid number at line 1 column 3"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1ea", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1.5e400", "number out of range at line 1 column 8"},
        {"1e99999999999", "number out of range at line 1 column 12"},
        {"1.5 x", "trailing characters at line 1 column 5"},
        {"{} {}", "trailing characters at line 1 column 4"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
    // An exponent beyond 32 bits on a zero, or a negative one, reads as zero.
    EXPECT_EQ(outcome("[0e99999999999,1e-99999999999]"), "[0.0,0.0]");
}

// Both arrays and objects stack 127 levels deep, the innermost being the empty literal.
TEST(Parse, NestingLimitIs127Levels) {
    for (const auto& [open, close, empty] : {std::tuple{"[", "]", "[]"}, std::tuple{R"({"a":)", "}", "{}"}}) {
        std::string ok = empty;
        for (int i = 1; i < 127; ++i) ok = open + ok + close;
        const std::string too_deep = open + ok + close;
        EXPECT_TRUE(parse(ok).has_value());
        // The 128th opening bracket is refused where it stands.
        const std::size_t column = 127 * std::string_view(open).size() + 1;
        EXPECT_EQ(outcome(too_deep), "recursion limit exceeded at line 1 column " + std::to_string(column));
    }
    // Scalars do not count as a level.
    EXPECT_TRUE(parse(std::string(127, '[') + "1" + std::string(127, ']')).has_value());
}

// (k * 37) % 200 visits every key from 0 to 199 once per round in a scrambled order, because 37
// and 200 share no factor. Across three rounds, each key reappears with a larger value.
TEST(Parse, LargeObjectsKeepFirstPlaceAndLastValue) {
    // Enough members to leave the linear search behind; every key comes back
    // three times with a growing value.
    std::string text = "{";
    Object expected;
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 200; ++k) {
            const int key = (k * 37) % 200;
            if (text.size() > 1) text += ',';
            text += "\"k" + std::to_string(key) + "\":" + std::to_string(round * 1000 + k);
            // The expected Object is given the same keys and values through set, in the same order
            // as the text.
            expected.set("k" + std::to_string(key), Value(round * 1000 + k));
        }
    }
    text += '}';
    auto value = parse(text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, Value(expected));
}

}  // namespace
}  // namespace hm::json
