// The attenuate_scope operation end to end: two texts and a clock reading in,
// the exact answer text (or the exact input error) out.
#include "core/subagent_attenuation/attenuate_scope.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hm::subagent {
namespace {

// Dereferences without a check, so every text passed here must parse.
Instant at(std::string_view text) { return *json::parse_datetime(text); }
// The fixed clock reading. An expected deadline is this instant plus the granted budget: 300 s
// gives 2030-01-01T00:05:00Z.
const Instant kNow = at("2030-01-01T00:00:00Z");

// Flattens either result to one string, the JSON answer or "error: " plus the message. One
// equality can then check both outcomes.
std::string answer(std::string_view parent, std::string_view requested, Instant now = kNow) {
    const auto out = attenuate_scope_json(parent, requested, now);
    return out ? *out : "error: " + out.error().message();
}

// A parent scope text with the given members substituted.
std::string parent(std::string_view tools = R"(["read","write"])", std::string_view extra = "",
                   std::string_view max_depth = "3", std::string_view budget = "600", std::string_view depth = "0") {
    // The defaults describe a root-level parent with tools read and write, resources doc-1 and
    // doc-2, intent research, max_depth 3, a 600 s budget and depth 0. The extra text is spliced
    // in before the closing brace to add members such as deadline or parent_run_handle_id.
    return std::string(R"({"allowed_tools":)") + std::string(tools) +
           R"(,"allowed_resources":[{"matcher":"doc-1"},{"matcher":"doc-2"}],"allowed_intents":["research"],)" +
           R"("max_depth":)" + std::string(max_depth) + R"(,"time_budget_seconds":)" + std::string(budget) +
           R"(,"depth":)" + std::string(depth) + std::string(extra) + "}";
}

// The defaults fit inside the default parent: a subset of its tools and resources, half its
// budget, and max_depth 2, one below the parent's 3.
std::string request(std::string_view tools = R"(["read"])", std::string_view budget = "300",
                    std::string_view max_depth = "2", std::string_view resources = R"([{"matcher":"doc-1"}])") {
    return std::string(R"({"allowed_tools":)") + std::string(tools) + R"(,"allowed_resources":)" +
           std::string(resources) + R"(,"allowed_intents":["research"],"max_depth":)" + std::string(max_depth) +
           R"(,"time_budget_seconds":)" + std::string(budget) + "}";
}

// The shared ending of every unsatisfiable-scope reason. Cases append it after the text that names
// which bound failed.
const std::string kUnsatisfiableTail =
    ". Every call it makes, tool calls and its own model turns alike, would be denied. Set time_budget_seconds on "
    "the spawn request, or raise subagent_time_budget_threshold_seconds on the agent or tenant record. This is a "
    "deployment configuration error, not a policy decision.";

// A table row holds a label printed on failure, the two input texts, and the exact expected answer
// or error string.
struct Case {
    const char* name;
    std::string parent, requested, expected;
};

// A granted depth is the parent depth plus one (0 becomes 1). The deadline is the earlier of the
// parent's deadline and now plus the granted budget, so a parent deadline 100 s away beats now +
// 300 s. Without a parent handle, parent_run_handle_id is cv-root.
TEST(AttenuateScope, Answers) {
    // At the u32 edge, depth stays 4294967295 instead of wrapping, and now + 4294967295 s lands in
    // 2166. The positional parent array lists tools, resources, intents, max_depth, budget,
    // deadline, handle and depth, so depth 5 becomes 6. A requested max_depth must not exceed the
    // parent's max_depth minus one, which is shown as 0 for a parent at 0. Deny reasons follow the
    // order of the violations array and are joined by "; ". Tool counts include duplicates, but at
    // most three names are shown. A zero budget is reported before a parent that is past its
    // deadline.
    const Case cases[] = {
        {"allow: deadline filled from now, root handle, one level deeper", parent(), request(),
         R"({"decision":"Allow","granted_scope":{"allowed_tools":["read"],"allowed_resources":[{"matcher":"doc-1"}],)"
         R"("allowed_intents":["research"],"max_depth":2,"time_budget_seconds":300,)"
         R"("deadline":"2030-01-01T00:05:00Z","parent_run_handle_id":"cv-root","depth":1}})"},
        {"allow: parent's nearer deadline and its parent_run_handle_id win",
         parent(R"(["read"])", R"(,"deadline":"2030-01-01T00:01:40Z","parent_run_handle_id":"h-7")"), request(),
         R"({"decision":"Allow","granted_scope":{"allowed_tools":["read"],"allowed_resources":[{"matcher":"doc-1"}],)"
         R"("allowed_intents":["research"],"max_depth":2,"time_budget_seconds":300,)"
         R"("deadline":"2030-01-01T00:01:40Z","parent_run_handle_id":"h-7","depth":1}})"},
        {"allow: empty tools granted", parent(), request("[]"),
         R"({"decision":"Allow","granted_scope":{"allowed_tools":[],"allowed_resources":[{"matcher":"doc-1"}],)"
         R"("allowed_intents":["research"],"max_depth":2,"time_budget_seconds":300,)"
         R"("deadline":"2030-01-01T00:05:00Z","parent_run_handle_id":"cv-root","depth":1}})"},
        {"allow: wildcard parent, request order and duplicates kept", parent(R"(["*"])"),
         request(R"(["*","shell","shell"])"),
         R"({"decision":"Allow","granted_scope":{"allowed_tools":["*","shell","shell"],)"
         R"("allowed_resources":[{"matcher":"doc-1"}],"allowed_intents":["research"],"max_depth":2,)"
         R"("time_budget_seconds":300,"deadline":"2030-01-01T00:05:00Z","parent_run_handle_id":"cv-root","depth":1}})"},
        {"allow: u32 edges: full budget, depth saturated",
         parent(R"(["read"])", "", "4294967295", "4294967295", "4294967295"),
         request(R"(["read"])", "4294967295", "4294967294"),
         R"({"decision":"Allow","granted_scope":{"allowed_tools":["read"],"allowed_resources":[{"matcher":"doc-1"}],)"
         R"("allowed_intents":["research"],"max_depth":4294967294,"time_budget_seconds":4294967295,)"
         R"("deadline":"2166-02-07T06:28:15Z","parent_run_handle_id":"cv-root","depth":4294967295}})"},
        {"allow: array shapes", R"([["read"],[["doc-1"]],[],1,60,null,null,5])", R"([["read"],[["doc-1"]],[],0,30])",
         R"({"decision":"Allow","granted_scope":{"allowed_tools":["read"],"allowed_resources":[{"matcher":"doc-1"}],)"
         R"("allowed_intents":[],"max_depth":0,"time_budget_seconds":30,)"
         R"("deadline":"2030-01-01T00:00:30Z","parent_run_handle_id":"cv-root","depth":6}})"},
        {"deny: missing tools counted with duplicates, first three shown", parent(),
         request(R"(["read","shell","shell","net","db"])"),
         R"j({"decision":"Deny","reason":"4 tool(s) not in parent.allowed_tools (e.g. [\"shell\", \"shell\", \"net\"])",)j"
         R"("violations":["AllowedTools"]})"},
        {"deny: tools and budget, joined in order", parent(), request(R"(["shell"])", "601"),
         R"({"decision":"Deny","reason":"1 tool(s) not in parent.allowed_tools (e.g. [\"shell\"]); )"
         R"(time_budget_seconds 601 exceeds parent.time_budget_seconds 600","violations":["AllowedTools","TimeBudget"]})"},
        {"deny: resources and depth", parent(), request(R"(["read"])", "300", "3", R"([["doc-3"]])"),
         R"({"decision":"Deny","reason":"1 resource(s) not in parent.allowed_resources (e.g. [\"doc-3\"]); )"
         R"(max_depth 3 exceeds parent.max_depth - 1 = 2","violations":["AllowedResources","MaxDepth"]})"},
        {"deny: parent max_depth 0 refuses max_depth 0", parent(R"(["read"])", "", "0"),
         request(R"(["read"])", "300", "0"),
         R"({"decision":"Deny","reason":"max_depth 0 exceeds parent.max_depth - 1 = 0","violations":["MaxDepth"]})"},
        {"deny: names escaped for the message, then for JSON", parent(), request(R"(["a\"b\\c\n"])"),
         R"j({"decision":"Deny","reason":"1 tool(s) not in parent.allowed_tools (e.g. [\"a\\\"b\\\\c\\n\"])",)j"
         R"("violations":["AllowedTools"]})"},
        {"deny: zero budget is unsatisfiable", parent(), request(R"(["read"])", "0"),
         R"({"decision":"Deny","reason":"unsatisfiable scope: the resolved time_budget_seconds is 0 )"
         "\xE2\x80\x94"
         R"( min(requested 0, parent 600, tenant threshold 18446744073709551615) )"
         "\xE2\x80\x94"
         R"( so the child's deadline would be its own spawn instant)" +
             kUnsatisfiableTail + R"(","violations":["TimeBudget"]})"},
        {"deny: parent at its deadline", parent(R"(["read"])", R"(,"deadline":"2030-01-01T00:00:00Z")"), request(),
         R"({"decision":"Deny","reason":"unsatisfiable scope: the parent is already at its deadline )"
         R"((2030-01-01T00:00:00+00:00), so the child's deadline would be in the past)" +
             kUnsatisfiableTail + R"(","violations":["TimeBudget"]})"},
        {"deny: parent past its deadline, zero budget named first",
         parent(R"(["read"])", R"(,"deadline":"2029-12-31T23:59:59.250Z")"), request(R"(["read"])", "0"),
         R"({"decision":"Deny","reason":"unsatisfiable scope: the resolved time_budget_seconds is 0 )"
         "\xE2\x80\x94"
         R"( min(requested 0, parent 600, tenant threshold 18446744073709551615) )"
         "\xE2\x80\x94"
         R"( so the child's deadline would be its own spawn instant)" +
             kUnsatisfiableTail + R"(","violations":["TimeBudget"]})"},
        {"deny: parent past its deadline with a fraction",
         parent(R"(["read"])", R"(,"deadline":"2029-12-31T23:59:59.250Z")"), request(),
         R"({"decision":"Deny","reason":"unsatisfiable scope: the parent is already at its deadline )"
         R"((2029-12-31T23:59:59.250+00:00), so the child's deadline would be in the past)" +
             kUnsatisfiableTail + R"(","violations":["TimeBudget"]})"},
    };
    // The label identifies which row failed.
    for (const Case& c : cases) EXPECT_EQ(answer(c.parent, c.requested), c.expected) << c.name;
}

// An error names which text was unreadable and gives a line and column. When both texts are
// malformed only the parent is reported, so the parent is read first.
TEST(AttenuateScope, UnreadableTextsAreErrorsNamingWhichText) {
    const Case cases[] = {
        {"empty parent", "", request(), "error: invalid parent scope JSON: EOF while parsing a value at line 1 column 0"},
        {"both malformed: the parent is reported", "{", "[",
         "error: invalid parent scope JSON: EOF while parsing an object at line 1 column 1"},
        {"a second value after the parent", parent() + " 1", request(),
         "error: invalid parent scope JSON: trailing characters at line 1 column " +
             std::to_string(parent().size() + 2)},
        {"bare number as request", parent(), "5",
         "error: invalid requested scope JSON: invalid type: integer `5`, expected struct RequestedScope at line 1 "
         "column 1"},
        {"request without budget", parent(),
         R"({"allowed_tools":[],"allowed_resources":[],"allowed_intents":[],"max_depth":0})",
         "error: invalid requested scope JSON: missing field `time_budget_seconds` at line 1 column 78"},
        {"parent without depth",
         R"({"allowed_tools":[],"allowed_resources":[],"allowed_intents":[],"max_depth":1,"time_budget_seconds":60})",
         request(), "error: invalid parent scope JSON: missing field `depth` at line 1 column 103"},
    };
    // The label identifies which row failed.
    for (const Case& c : cases) EXPECT_EQ(answer(c.parent, c.requested), c.expected) << c.name;
}

// With no parent deadline, the deadline comes from the clock reading: 00:00:01.500 plus the 300 s
// budget gives 00:05:01.500.
TEST(AttenuateScope, ParentWithoutDeadlineIsBoundedFromTheClockReading) {
    const std::string later = answer(parent(), request(), kNow.plus_nanos(1'500'000'000));
    EXPECT_NE(later.find(R"("deadline":"2030-01-01T00:05:01.500Z")"), std::string::npos) << later;

    // A clock reading at the far end of the date range leaves no room for the
    // parent's budget: refused, never wrapped around.
    const std::string edge = answer(parent(), request(), at("+262143-12-31T23:59:00Z"));
    // The deny carries only TimeBudget and a short reason, without the unsatisfiable-scope ending
    // used for a zero budget or a parent past its deadline.
    EXPECT_EQ(edge,
              R"({"decision":"Deny","reason":"resolved time budget overflows wall-clock arithmetic",)"
              R"("violations":["TimeBudget"]})");
}

}  // namespace
}  // namespace hm::subagent
