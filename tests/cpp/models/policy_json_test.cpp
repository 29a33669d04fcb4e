/*
 * Tests read_policy, which turns an already parsed JSON value into a Policy from either an object
 * or a positional array: an absent id is filled with a fresh UUID, date-times are normalized to
 * UTC, errors carry no text position, and nulls, repeated keys and unknown keys follow the rules
 * below.
 */
#include <gtest/gtest.h>

#include "core/json/parse.hpp"
#include "core/models/policy_json.hpp"

namespace hm {
namespace {

// Each text is parsed first, so the cases here exercise only read_policy's handling of a value
// that already parsed.
std::expected<Policy, json::Error> read(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text;
    return read_policy(std::move(*value));
}

// Two accepted spellings: a space in place of T with an offset, and a lower-case z with a
// fraction; 12:00+02:00 reads back as 10:00:00Z and .5 as .500.
constexpr std::string_view kTimes = R"("created_at":"2024-05-01 12:00:00+02:00","updated_at":"2024-05-01T10:00:00.5z")";

// Reading the same text twice gives two different ids, each 36 characters long and equal to its
// own canonical UUID form.
TEST(PolicyJson, MinimalObjectGetsAFreshId) {
    const std::string text = R"({"name":"n","code":"c","active":true,)" + std::string(kTimes) + "}";
    auto a = read(text);
    auto b = read(text);
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_EQ(a->id.size(), 36u);
    EXPECT_TRUE(Uuid::parse(a->id).has_value());
    EXPECT_EQ(a->id, Uuid::parse(a->id)->to_string());
    EXPECT_NE(a->id, b->id);
    EXPECT_FALSE(a->description.has_value());
    EXPECT_TRUE(a->metadata.is_null());
    EXPECT_EQ(json::to_rfc3339_z(a->created_at), "2024-05-01T10:00:00Z");
    EXPECT_EQ(json::to_rfc3339_z(a->updated_at), "2024-05-01T10:00:00.500Z");
}

// These errors come from reading a value rather than text, so to_string adds no line and column
// suffix; a month of 13 is out of range and a date without a time is a premature end.
TEST(PolicyJson, ValueRouteMessagesCarryNoPosition) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string times(kTimes);
    const Case cases[] = {
        {"[]", "invalid length 1, expected struct Policy with 8 elements"},
        {R"(["i","n","c"])", "invalid length 4, expected struct Policy with 8 elements"},
        {R"(["i","n","c",null,true,"2024-01-01T00:00:00Z","2024-01-01T00:00:00Z",null,9])",
         "invalid length 9, expected fewer elements in array"},
        {"5", "invalid type: integer `5`, expected struct Policy"},
        {R"("text")", "invalid type: string \"text\", expected struct Policy"},
        {R"({"id":null,"name":"n"})", "invalid type: null, expected a string"},
        {R"({"name":"n"})", "missing field `code`"},
        {R"({"code":"c","active":true})", "missing field `name`"},
        {R"({"name":"n","code":"c","active":null})", "invalid type: null, expected a boolean"},
        {R"({"name":"n","code":"c","active":true,"created_at":5})",
         "invalid type: integer `5`, expected an RFC 3339 formatted date and time string"},
        {R"({"name":"n","code":"c","active":true,"created_at":"2024-13-01T00:00:00Z"})", "input is out of range"},
        {R"({"name":"n","code":"c","active":true,"created_at":"2024-05-01"})", "premature end of input"},
    };
    for (const Case& c : cases) {
        auto policy = read(c.text);
        ASSERT_FALSE(policy.has_value()) << c.text;
        EXPECT_EQ(policy.error().to_string(), c.message) << c.text;
    }
}

// A repeated key keeps its last value, unknown keys are skipped, explicit nulls leave description
// and metadata unset, and a seven-element array reads with metadata null.
TEST(PolicyJson, NullsRepeatsAndExtraKeys) {
    auto policy = read(R"({"name":"first","code":"c","active":false,"description":null,"metadata":null,)"
                       R"("extra":[1,2,3],"name":"second",)" + std::string(kTimes) + "}");
    ASSERT_TRUE(policy.has_value());
    EXPECT_EQ(policy->name, "second");
    EXPECT_FALSE(policy->description.has_value());
    EXPECT_TRUE(policy->metadata.is_null());

    auto array = read(R"(["id1","n","c","d",true,"2024-01-01T00:00:00Z","2024-01-01T00:00:00Z"])");
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(array->id, "id1");
    EXPECT_EQ(array->description, "d");
    EXPECT_TRUE(array->metadata.is_null());
}

}  // namespace
}  // namespace hm
