// Reading the scope records from text and writing the granted scope back.
#include <gtest/gtest.h>

#include <string>

#include "core/json/write.hpp"
#include "core/subagent_attenuation/scope_json_read.hpp"
#include "core/subagent_attenuation/scope_json_write.hpp"

namespace hm::subagent {
namespace {

// Parses an RFC 3339 text and dereferences the result directly, so every literal passed here must
// be a well-formed date-time.
Instant at(std::string_view text) { return *json::parse_datetime(text); }

// Turns a granted-scope read into one string: "(read)" on success, otherwise the reader's full
// error text. A table of refusals can then be compared with EXPECT_EQ, and an input that was
// wrongly accepted shows up as "(read)" in the failure output.
std::string read_error(std::string_view text) {
    const auto scope = read_granted_scope(text);
    return scope ? "(read)" : scope.error().to_string();
}

// Does the same as read_error, but for the five-field requested scope.
std::string requested_error(std::string_view text) {
    const auto scope = read_requested_scope(text);
    return scope ? "(read)" : scope.error().to_string();
}

// Smallest object accepted as a granted scope: the six required keys, with no deadline and no
// parent handle id. Other cases build on it, either by dropping its opening brace to splice a key
// in front or by appending text after it.
constexpr std::string_view kMinimalParent =
    R"({"allowed_tools":["read"],"allowed_resources":[{"matcher":"doc-1"}],"allowed_intents":["research"],)"
    R"("max_depth":2,"time_budget_seconds":600,"depth":1})";

// The granted-scope reader accepts two shapes that must yield the same struct. One is an object
// keyed by field name, in any key order. The other is an array holding all eight fields by
// position, in declaration order. Inside either shape, each resource matcher may be an object with
// "matcher" or a one-element array.
TEST(GrantedScopeRead, ObjectShape) {
    const GrantedScope minimal{.allowed_tools = {"read"},
                               .allowed_resources = {{"doc-1"}},
                               .allowed_intents = {"research"},
                               .max_depth = 2,
                               .time_budget_seconds = 600,
                               .deadline = std::nullopt,
                               .parent_run_handle_id = std::nullopt,
                               .depth = 1};
    // Sets both optional fields. The offset case expects this value because 02:00 at +02:00 is
    // 00:00 in UTC.
    GrantedScope full = minimal;
    full.deadline = at("2030-01-01T00:00:00Z");
    full.parent_run_handle_id = "h-1";

    struct Case {
        const char* name;
        std::string text;
        GrantedScope expected;
    };
    // These cases show that key order does not matter (deadline can come first), and that unknown
    // keys are skipped along with nested values. Extra keys inside a matcher object are dropped.
    // Positions six and seven of the array shape may hold either null or a value.
    const Case cases[] = {
        {"optional keys missing", std::string(kMinimalParent), minimal},
        {"optional keys null",
         R"({"deadline":null,"parent_run_handle_id":null,"allowed_tools":["read"],"allowed_resources":[["doc-1"]],)"
         R"("allowed_intents":["research"],"max_depth":2,"time_budget_seconds":600,"depth":1})",
         minimal},
        {"unknown keys skipped with their values, white space around",
         " \n\t{\"x\":{\"y\":[1,{\"z\":null}]}," + std::string(kMinimalParent.substr(1)) + "\r\n ", minimal},
        {"numeric offset converted to UTC",
         R"({"allowed_tools":["read"],"allowed_resources":[{"matcher":"doc-1","note":"kept out"}],)"
         R"("allowed_intents":["research"],"max_depth":2,"time_budget_seconds":600,)"
         R"("deadline":"2030-01-01T02:00:00+02:00","parent_run_handle_id":"h-1","depth":1})",
         full},
        {"array shape with nulls", R"([["read"],[{"matcher":"doc-1"}],["research"],2,600,null,null,1])", minimal},
        {"array shape with every value", R"([["read"],[["doc-1"]],["research"],2,600,"2030-01-01T00:00:00Z","h-1",1])",
         full},
    };
    // ASSERT_TRUE leaves the test on the first unreadable case, so the dereference below never
    // touches a failed result.
    for (const Case& c : cases) {
        const auto scope = read_granted_scope(c.text);
        ASSERT_TRUE(scope.has_value()) << c.name << ": " << scope.error().to_string();
        EXPECT_EQ(*scope, c.expected) << c.name;
    }
}

// Each refusal names the reader's reason and the column reached when it stopped. A bad token is
// reported just after itself, for example "5" at column 1 and "\"scope\"" at column 7. Missing
// fields are reported at the closing brace, for example "{}" at column 2. Integer fields are
// refused when negative, above 4294967295, or written as a float even if the value is whole. The
// array shape needs exactly eight elements, and any text after a complete value is refused.
TEST(GrantedScopeRead, RefusalsCarryTheReadersMessageAndPosition) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"5", "invalid type: integer `5`, expected struct GrantedScope at line 1 column 1"},
        {"\"scope\"", "invalid type: string \"scope\", expected struct GrantedScope at line 1 column 7"},
        {R"({"allowed_tools":[],"allowed_resources":[],"allowed_intents":[],"max_depth":1,"time_budget_seconds":60})",
         "missing field `depth` at line 1 column 103"},
        {"{}", "missing field `allowed_tools` at line 1 column 2"},
        {R"({"Depth":1})", "missing field `allowed_tools` at line 1 column 11"},  // keys are case-sensitive
        {R"({"max_depth":1,"max_depth":1})", "duplicate field `max_depth` at line 1 column 26"},
        {R"({"max_depth":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 15"},
        {R"({"max_depth":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 23"},
        {R"({"depth":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 12"},
        {R"({"allowed_tools":"read"})", "invalid type: string \"read\", expected a sequence at line 1 column 23"},
        {R"({"allowed_tools":[1]})", "invalid type: integer `1`, expected a string at line 1 column 19"},
        {R"({"allowed_resources":{"matcher":"a"}})", "invalid type: map, expected a sequence at line 1 column 21"},
        {R"({"allowed_resources":[[]]})",
         "invalid length 0, expected struct ResourceMatcher with 1 element at line 1 column 24"},
        {R"({"allowed_resources":[["a","b"]]})", "trailing characters at line 1 column 28"},
        {R"({"allowed_resources":[{}]})", "missing field `matcher` at line 1 column 24"},
        {R"({"deadline":"2030-01-01"})", "premature end of input at line 1 column 24"},
        {R"({"deadline":"2030-13-01T00:00:00Z"})", "input is out of range at line 1 column 34"},
        {R"({"deadline":1})",
         "invalid type: integer `1`, expected an RFC 3339 formatted date and time string at line 1 column 13"},
        {R"({"parent_run_handle_id":7})", "invalid type: integer `7`, expected a string at line 1 column 25"},
        {"[]", "invalid length 0, expected struct GrantedScope with 8 elements at line 1 column 2"},
        {R"([[],[],[],1])", "invalid length 4, expected struct GrantedScope with 8 elements at line 1 column 12"},
        // The two optional values before depth count as absent, so the first value needed is depth at 7.
        {R"([[],[],[],1,60])", "invalid length 7, expected struct GrantedScope with 8 elements at line 1 column 15"},
        {R"([[],[],[],1,60,null,null])",
         "invalid length 7, expected struct GrantedScope with 8 elements at line 1 column 25"},
        {R"([[],[],[],1,60,null,null,0,1])", "trailing characters at line 1 column 28"},
        {std::string(kMinimalParent) + " {}", "trailing characters at line 1 column 151"},
    };
    // The input text is streamed as the failure message, so a mismatch names the case that broke.
    for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.expected) << c.text;
}

// A requested scope has five fields and no deadline, parent id or depth. In the object shape a
// "depth" key is skipped like any unknown key, while a sixth array element is refused as trailing
// characters. Duplicate tool names are kept as given, 4294967295 is accepted as the time budget,
// and one list may mix both matcher shapes.
TEST(RequestedScopeRead, BothShapesAndTheirRefusals) {
    const RequestedScope expected{.allowed_tools = {"read", "read"},
                                  .allowed_resources = {{"doc-1"}, {"doc-2"}},
                                  .allowed_intents = {},
                                  .max_depth = 0,
                                  .time_budget_seconds = 4294967295};
    // Gives one text per shape; both must read to the same expected value.
    for (const std::string_view text : {
             std::string_view(R"({"allowed_tools":["read","read"],"allowed_resources":[{"matcher":"doc-1"},["doc-2"]],)"
                              R"("allowed_intents":[],"max_depth":0,"time_budget_seconds":4294967295,"depth":9})"),
             std::string_view(R"([["read","read"],[["doc-1"],{"matcher":"doc-2"}],[],0,4294967295])"),
         }) {
        const auto scope = read_requested_scope(text);
        ASSERT_TRUE(scope.has_value()) << scope.error().to_string();
        EXPECT_EQ(*scope, expected);
    }

    struct Case {
        std::string text, expected;
    };
    // A trailing comma gets its own message, distinct from the trailing-characters refusal given
    // for a surplus element.
    const Case cases[] = {
        {"5", "invalid type: integer `5`, expected struct RequestedScope at line 1 column 1"},
        {R"({"allowed_tools":[],"allowed_resources":[],"allowed_intents":[],"max_depth":1,"unknown":true})",
         "missing field `time_budget_seconds` at line 1 column 93"},
        {"[[],[],[],1]", "invalid length 4, expected struct RequestedScope with 5 elements at line 1 column 12"},
        {"[[],[],[],1,2,3]", "trailing characters at line 1 column 15"},
        {"[[],[],[],1,2,]", "trailing comma at line 1 column 15"},
    };
    for (const Case& c : cases) EXPECT_EQ(requested_error(c.text), c.expected) << c.text;
}

// read_resource_matchers reads a bare list. Its elements may be objects or one-element arrays, and
// keys other than "matcher" are skipped.
TEST(ResourceMatcherListRead, ElementsInEitherShape) {
    const auto list = read_resource_matchers(R"([{"matcher":"doc-1"},["doc-2"],{"matcher":"doc-3","extra":[1]}])");
    ASSERT_TRUE(list.has_value()) << list.error().to_string();
    EXPECT_EQ(*list, (std::vector<ResourceMatcher>{{"doc-1"}, {"doc-2"}, {"doc-3"}}));

    // A top-level map is refused as not a sequence, reported at column 0.
    EXPECT_EQ(read_resource_matchers(R"({"matcher":"doc-1"})").error().to_string(),
              "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(read_resource_matchers(R"([{"matcher":"a","matcher":"b"}])").error().to_string(),
              "duplicate field `matcher` at line 1 column 25");
    EXPECT_EQ(read_resource_matchers(R"([true])").error().to_string(),
              "invalid type: boolean `true`, expected struct ResourceMatcher at line 1 column 5");
}

// The writer emits keys in declaration order and leaves out deadline and parent_run_handle_id when
// they are absent, rather than writing null. Quotes inside strings are escaped, and 4294967295 and
// 0 are written as plain integers.
TEST(GrantedScopeWrite, MembersInOrderOptionalOnesLeftOut) {
    GrantedScope scope{.allowed_tools = {"read", "a\"b"},
                       .allowed_resources = {{"doc-1"}, {"*"}},
                       .allowed_intents = {},
                       .max_depth = 4294967295,
                       .time_budget_seconds = 0,
                       .deadline = std::nullopt,
                       .parent_run_handle_id = std::nullopt,
                       .depth = 3};
    EXPECT_EQ(json::to_string(granted_scope_to_json(scope)),
              R"({"allowed_tools":["read","a\"b"],"allowed_resources":[{"matcher":"doc-1"},{"matcher":"*"}],)"
              R"("allowed_intents":[],"max_depth":4294967295,"time_budget_seconds":0,"depth":3})");

    // When both optional fields are present they are written between time_budget_seconds and
    // depth.
    scope.parent_run_handle_id = "cv-root";
    struct Case {
        std::string_view deadline, written;
    };
    // Deadlines are always written in UTC with a trailing Z. Fractions are padded to three, six or
    // nine digits: .12 becomes .120, .000120 keeps six digits, and a single nanosecond needs nine.
    const Case cases[] = {
        {"2030-01-01T02:00:00+02:00", "2030-01-01T00:00:00Z"},
        {"2030-01-01T00:00:00.12Z", "2030-01-01T00:00:00.120Z"},
        {"2030-01-01T00:00:00.000120Z", "2030-01-01T00:00:00.000120Z"},
        {"2030-01-01T00:00:00.000000007Z", "2030-01-01T00:00:00.000000007Z"},
    };
    for (const Case& c : cases) {
        scope.deadline = at(c.deadline);
        EXPECT_EQ(json::to_string(granted_scope_to_json(scope)),
                  R"({"allowed_tools":["read","a\"b"],"allowed_resources":[{"matcher":"doc-1"},{"matcher":"*"}],)"
                  R"("allowed_intents":[],"max_depth":4294967295,"time_budget_seconds":0,"deadline":")" +
                      std::string(c.written) + R"(","parent_run_handle_id":"cv-root","depth":3})");
    }
}

// Round trip: non-ASCII and newline in tool names, quotes in a matcher, a wildcard intent and a
// millisecond deadline must all read back equal to what was written.
TEST(GrantedScopeWrite, WhatIsWrittenReadsBackEqual) {
    const GrantedScope scope{.allowed_tools = {"t\u00e9l\u00e9", "x\ny"},
                             .allowed_resources = {{"Document::\"d\""}},
                             .allowed_intents = {"*"},
                             .max_depth = 1,
                             .time_budget_seconds = 60,
                             .deadline = at("2030-06-30T12:34:56.789Z"),
                             .parent_run_handle_id = "h",
                             .depth = 2};
    const auto back = read_granted_scope(json::to_string(granted_scope_to_json(scope)));
    ASSERT_TRUE(back.has_value()) << back.error().to_string();
    EXPECT_EQ(*back, scope);
}

}  // namespace
}  // namespace hm::subagent
