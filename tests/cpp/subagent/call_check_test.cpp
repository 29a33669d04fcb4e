/*
 * Tests validate_call_against_scope. It checks one call (action text, resource text, optional
 * objective and category) against a granted scope at a given instant, and returns either a
 * violation or nothing. scope_with builds scopes whose deadline is 60 s after kNow. run drives
 * each row: an empty expected_dims requires no violation; otherwise the exact dimension list, the
 * exact reason and no reason code are required. The tables cover the tool, resource, intent and
 * deadline checks one at a time, then several failing together and the cut of a long reason.
 */
#include "core/subagent_attenuation/call_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hm::subagent {
namespace {

using Dims = std::vector<ScopeDimension>;
using enum ScopeDimension;

// Dereferences without a check, so only texts that parse are passed.
Instant at(std::string_view text) { return *json::parse_datetime(text); }

const Instant kNow = at("2030-01-01T00:00:00Z");

// Each resource text becomes one matcher. max_depth, budget and depth are fixed, and the rows vary
// only tools, resources, intents and deadline.
GrantedScope scope_with(std::vector<std::string> tools, std::vector<std::string> resources = {},
                        std::vector<std::string> intents = {}) {
    GrantedScope scope;
    scope.allowed_tools = std::move(tools);
    for (std::string& r : resources) scope.allowed_resources.push_back({std::move(r)});
    scope.allowed_intents = std::move(intents);
    scope.max_depth = 1;
    scope.time_budget_seconds = 60;
    scope.deadline = kNow.plus_seconds(60);
    scope.depth = 1;
    return scope;
}

// objective and category stay optional, so that absent (printed as None) differs from an empty
// text.
struct CallCase {
    const char* name;
    GrantedScope scope;
    std::string action, resource;
    std::optional<std::string> objective, category;
    Dims expected_dims;  // empty: the call is within scope
    std::string expected_reason;
};

// The string_view optionals point into the row's own strings, which live as long as c does during
// the call.
void run(const CallCase& c, Instant now = kNow) {
    const std::optional<std::string_view> objective =
        c.objective ? std::optional<std::string_view>(*c.objective) : std::nullopt;
    const std::optional<std::string_view> category =
        c.category ? std::optional<std::string_view>(*c.category) : std::nullopt;
    const auto violation = validate_call_against_scope(c.scope, now, c.action, c.resource, objective, category);
    if (c.expected_dims.empty()) {
        // gtest streams the message only when the expectation fails, so violation holds a value
        // whenever reason() is read here.
        EXPECT_FALSE(violation.has_value()) << c.name << ": " << violation->reason();
        return;
    }
    // ASSERT returns before an empty result can be dereferenced below.
    ASSERT_TRUE(violation.has_value()) << c.name;
    EXPECT_EQ(violation->violations(), c.expected_dims) << c.name;
    EXPECT_EQ(violation->reason(), c.expected_reason) << c.name;
    // No row in these tables expects a reason code.
    EXPECT_FALSE(violation->reason_code().has_value()) << c.name;
}

// An action passes when its whole text is listed or, for the form Action::"name", its name is
// listed. It also passes when the whole resource text or the quoted resource id is listed. "*" is
// a literal text. A resource typed Model:: or Conversation:: counts as a model turn and skips this
// check, and the type must match exactly. Splitting needs both the ::" opening and a closing
// quote. So Action::" alone is compared whole, Action::"" yields the empty name that the "" entry
// matches, and Tool::search yields no id.
TEST(CallCheckTools, MatchesActionTextActionNameResourceTextOrResourceId) {
    const CallCase cases[] = {
        {"quoted action passes through its name", scope_with({"read_file"}), R"(Action::"read_file")",
         R"(File::"a.txt")", {}, {}, {}, ""},
        {"bare action passes through its text", scope_with({"read_file"}), "read_file", R"(File::"a.txt")", {}, {},
         {}, ""},
        {"whole quoted action text listed", scope_with({R"(Action::"call")"}), R"(Action::"call")", "Tool::x", {},
         {}, {}, ""},
        {"resource id names the tool", scope_with({"search"}), R"(Action::"call")", R"(Tool::"search")", {}, {},
         {}, ""},
        {"whole resource text names the tool", scope_with({"Tool::search"}), "call", "Tool::search", {}, {}, {},
         ""},
        {"unlisted tool", scope_with({"read_file"}), R"(Action::"write_file")", R"(File::"a.txt")", {}, {},
         {AllowedTools}, R"(action Action::"write_file" not in granted.allowed_tools)"},
        {"wildcard has no meaning here", scope_with({"*"}), R"(Action::"x")", R"(File::"a")", {}, {},
         {AllowedTools}, R"(action Action::"x" not in granted.allowed_tools)"},
        {"empty tools refuse every tool call", scope_with({}), R"(Action::"x")", R"(File::"a")", {}, {},
         {AllowedTools}, R"(action Action::"x" not in granted.allowed_tools)"},
        {"a Model resource is a model turn", scope_with({}), R"(Action::"invoke")", R"(Model::"gpt")", {}, {}, {},
         ""},
        {"a Conversation resource is a model turn", scope_with({}), R"(Action::"reply")", "Conversation::c1", {},
         {}, {}, ""},
        {"Model without :: is not exempt", scope_with({}), R"(Action::"invoke")", "Model", {}, {},
         {AllowedTools}, R"(action Action::"invoke" not in granted.allowed_tools)"},
        {"type match is exact", scope_with({}), "invoke", R"(Models::"m")", {}, {}, {AllowedTools},
         "action invoke not in granted.allowed_tools"},
        {"9-byte Action::\" is its own name", scope_with({""}), "Action::\"", "File::f", {}, {}, {AllowedTools},
         "action Action::\" not in granted.allowed_tools"},
        {"Action::\"\" has the empty name", scope_with({""}), "Action::\"\"", "File::f", {}, {}, {}, ""},
        {"resource ending at ::\" has no id", scope_with({""}), "call", "Tool::\"", {}, {}, {AllowedTools},
         "action call not in granted.allowed_tools"},
        {"resource Tool::\"\" has the empty id", scope_with({""}), "call", "Tool::\"\"", {}, {}, {}, ""},
        {"unquoted id is not split out", scope_with({"search"}), "call", "Tool::search", {}, {}, {AllowedTools},
         "action call not in granted.allowed_tools"},
    };
    for (const CallCase& c : cases) run(c);
}

// The resource check runs only when allowed_resources is non-empty. It then needs the whole
// resource text to equal a matcher, so neither "*" nor the bare id a is enough.
TEST(CallCheckResources, ExactMatcherTextOnlyWhenListed) {
    const CallCase cases[] = {
        {"no resources listed: no check", scope_with({"t"}), "t", R"(File::"any")", {}, {}, {}, ""},
        {"listed resource", scope_with({"t"}, {R"(File::"a")"}), "t", R"(File::"a")", {}, {}, {}, ""},
        {"wildcard matcher is a plain text", scope_with({"t"}, {"*"}), "t", R"(File::"b")", {}, {},
         {AllowedResources}, R"(resource File::"b" not in granted.allowed_resources)"},
        {"id alone does not match", scope_with({"t"}, {"a"}), "t", R"(File::"a")", {}, {}, {AllowedResources},
         R"(resource File::"a" not in granted.allowed_resources)"},
    };
    for (const CallCase& c : cases) run(c);
}

// The intent check runs only when allowed_intents is non-empty and at least one of objective or
// category is given; either one being listed passes. The reason shows both in debug form,
// Some("...") with inner quotes escaped, or None.
TEST(CallCheckIntents, ObjectiveOrCategoryMustBeListed) {
    const auto scope = scope_with({"t"}, {}, {"research", "summarize"});
    const CallCase cases[] = {
        {"no intents listed: no check", scope_with({"t"}), "t", "File::f", "x", "y", {}, ""},
        {"nothing declared: no check", scope, "t", "File::f", {}, {}, {}, ""},
        {"category listed", scope, "t", "File::f", "other", "research", {}, ""},
        {"objective listed", scope, "t", "File::f", "summarize", {}, {}, ""},
        {"neither listed", scope, "t", "File::f", "write poem", "custom:art", {AllowedIntents},
         R"(intent (objective=Some("write poem"), category=Some("custom:art")) not in granted.allowed_intents)"},
        {"absent category shown as None", scope, "t", "File::f", "write \"poem\"", {}, {AllowedIntents},
         R"(intent (objective=Some("write \"poem\""), category=None) not in granted.allowed_intents)"},
        {"absent objective shown as None", scope, "t", "File::f", {}, "code_generation", {AllowedIntents},
         R"(intent (objective=None, category=Some("code_generation")) not in granted.allowed_intents)"},
    };
    for (const CallCase& c : cases) run(c);
}

// The deadline is inclusive: a now equal to it passes, and one nanosecond later fails. Reasons
// print times with a space and UTC, and fractions are padded to 3, 6 or 9 digits, so .00012 is
// shown as .000120. A scope with no deadline fails with its own reason.
TEST(CallCheckDeadline, ExpiresStrictlyAfterTheDeadline) {
    auto scope = scope_with({"t"});
    scope.deadline = kNow;
    run({"deadline equal to now passes", scope, "t", "File::f", {}, {}, {}, ""}, kNow);
    run({"one nanosecond late", scope, "t", "File::f", {}, {}, {TimeBudget},
         "granted deadline 2030-01-01 00:00:00 UTC expired (now = 2030-01-01 00:00:00.000000001 UTC)"},
        kNow.plus_nanos(1));
    scope.deadline = at("2030-01-01T00:00:00.120Z");
    run({"fractions shown in 3, 6 or 9 digits", scope, "t", "File::f", {}, {}, {TimeBudget},
         "granted deadline 2030-01-01 00:00:00.120 UTC expired (now = 2030-01-01 00:00:01.000120 UTC)"},
        at("2030-01-01T00:00:01.00012Z"));
    scope.deadline.reset();
    run({"no deadline", scope, "t", "File::f", {}, {}, {TimeBudget}, "granted scope missing canonical deadline"});
}

// Checks do not stop at the first failure. Every failing dimension is reported in the order tools,
// resources, intents, deadline. In the second row File::a is listed and no intent is declared, so
// only tools and the deadline fail.
TEST(CallCheck, EveryFailingCheckIsReportedInOrder) {
    auto scope = scope_with({"read"}, {"File::a"}, {"research"});
    scope.deadline = kNow.plus_seconds(-1);
    run({"all four fail", scope, "write", "File::b", "x", {}, {AllowedTools, AllowedResources, AllowedIntents, TimeBudget},
         "action write not in granted.allowed_tools; resource File::b not in granted.allowed_resources; "
         "intent (objective=Some(\"x\"), category=None) not in granted.allowed_intents; "
         "granted deadline 2029-12-31 23:59:59 UTC expired (now = 2030-01-01 00:00:00 UTC)"});
    run({"tools and deadline", scope, "write", "File::a", {}, {}, {AllowedTools, TimeBudget},
         "action write not in granted.allowed_tools; "
         "granted deadline 2029-12-31 23:59:59 UTC expired (now = 2030-01-01 00:00:00 UTC)"});
}

// The reason is limited to 511 bytes. After 16 ASCII bytes, 165 whole three-byte characters (495
// bytes) fill it exactly, so the kept text equals the first 511 bytes and ends on a character
// boundary.
TEST(CallCheck, LongReasonIsCutOnACharacterBoundary) {
    // The action is the 9-byte Action::" prefix, 600 bytes of euro signs and a closing quote.
    const std::string action = "Action::\"" + [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\xE2\x82\xAC";  // 600 bytes of three-byte characters
        return s;
    }() + "\"";
    // Empty tools make the call fail the tool check, so the reason starts with "action " and then
    // the action text.
    const auto violation = validate_call_against_scope(scope_with({}), kNow, action, "File::f", {}, {});
    ASSERT_TRUE(violation);
    // "action " is 7 bytes, then the prefix Action::" (9 bytes): 16 ASCII bytes before the euro signs.
    EXPECT_EQ(violation->reason().size(), 16u + 3u * 165u);
    EXPECT_EQ(violation->reason(), ("action " + action).substr(0, 511));
}

}  // namespace
}  // namespace hm::subagent
