/*
 * Exercises validate_strict_subset, which checks a child's requested scope against its parent's
 * granted scope and, if every check passes, builds the child's granted scope. Tests call it
 * through check(), which fixes the handle id and both tenant arguments and defaults the threshold
 * and the clock. They then inspect either the granted scope or the violation's dimensions, joined
 * reason and optional code. The checks cover list subsets with a wildcard, a max depth strictly
 * below the parent's, and the time budget. Resolution covers the budget, the deadline and the
 * depth.
 */
#include "core/subagent_attenuation/strict_subset.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/subagent_attenuation/instant_bounds.hpp"

namespace hm::subagent {
namespace {

using Dims = std::vector<ScopeDimension>;
using enum ScopeDimension;
using Texts = std::vector<std::string>;

// Largest u32, used to probe depth and budget edges at the top of the range.
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

Instant at(std::string_view text) { return *json::parse_datetime(text); }
// Fixed clock for every check; parent deadlines and expected child deadlines are all offsets from
// this instant.
const Instant kNow = at("2030-01-01T00:00:00Z");

std::vector<ResourceMatcher> matchers(const Texts& texts) {
    std::vector<ResourceMatcher> out;
    for (const auto& t : texts) out.push_back({t});
    return out;
}

// Baseline parent: depth 0, max depth 3, and a 600-second budget that ends at kNow + 600. Paired
// with requested_scope's subset of each list, max_depth 2 and budget 300, it passes every check,
// so each test alters one field to reach one rule.
GrantedScope parent_scope() {
    return {.allowed_tools = {"read", "write"},
            .allowed_resources = matchers({"doc-1", "doc-2"}),
            .allowed_intents = {"research"},
            .max_depth = 3,
            .time_budget_seconds = 600,
            .deadline = kNow.plus_seconds(600),
            .parent_run_handle_id = std::nullopt,
            .depth = 0};
}

RequestedScope requested_scope() {
    return {.allowed_tools = {"read"},
            .allowed_resources = matchers({"doc-1"}),
            .allowed_intents = {"research"},
            .max_depth = 2,
            .time_budget_seconds = 300};
}

// "cv-root" becomes the child's parent_run_handle_id. Both tenant arguments are "corvend", so no
// case here crosses tenants. The default threshold appears in the unsatisfiable message as
// 18446744073709551615.
SubsetOutcome check(const GrantedScope& parent, const RequestedScope& requested,
                    std::uint64_t threshold = kNoTimeBudgetCeiling, Instant now = kNow) {
    return validate_strict_subset("cv-root", parent, "corvend", "corvend", requested, threshold, now);
}

// Asserts a denial, then compares the dimensions in order, the exact reason text and the reason
// code; by default no code is expected.
void expect_deny(const SubsetOutcome& outcome, const Dims& dims, std::string_view reason,
                 std::optional<ReasonCode> code = std::nullopt) {
    ASSERT_FALSE(outcome.has_value()) << "granted unexpectedly";
    EXPECT_EQ(outcome.error().violations(), dims);
    EXPECT_EQ(outcome.error().reason(), reason);
    EXPECT_EQ(outcome.error().reason_code(), code);
}

// A parent entry "*" admits anything. Otherwise each requested entry must equal a parent entry
// exactly, case included. The message counts every failing entry, duplicates included, and shows
// the first three JSON-escaped: requesting read, shell, shell, net, db against read, write gives
// four failures, with shell, shell, net shown.
TEST(StrictSubsetChecks, ListMessagesCountEveryMissingEntryAndShowTheFirstThree) {
    struct Case {
        const char* name;
        Texts parent_tools, requested_tools;
        std::string expected;  // empty: passes
    };
    const Case cases[] = {
        {"wildcard parent admits anything", {"*"}, {"*", "x", "y"}, ""},
        {"wildcard among others admits anything", {"read", "*"}, {"shell"}, ""},
        {"requested wildcard without parent wildcard", {"read"}, {"*"},
         R"(1 tool(s) not in parent.allowed_tools (e.g. ["*"]))"},
        {"duplicates count each time", {"read", "write"}, {"read", "shell", "shell", "net", "db"},
         R"(4 tool(s) not in parent.allowed_tools (e.g. ["shell", "shell", "net"]))"},
        {"empty parent refuses every tool", {}, {"a", "b"},
         R"(2 tool(s) not in parent.allowed_tools (e.g. ["a", "b"]))"},
        {"empty request passes under empty parent", {}, {}, ""},
        {"comparison is case-sensitive", {"Read"}, {"read"},
         R"(1 tool(s) not in parent.allowed_tools (e.g. ["read"]))"},
        {"names are escaped", {}, {"a\"b\n"}, R"(1 tool(s) not in parent.allowed_tools (e.g. ["a\"b\n"]))"},
    };
    for (const Case& c : cases) {
        auto parent = parent_scope();
        auto requested = requested_scope();
        parent.allowed_tools = c.parent_tools;
        requested.allowed_tools = c.requested_tools;
        if (requested.allowed_tools.empty()) requested.allowed_tools = {};
        const auto outcome = check(parent, requested);
        // An empty expected text marks a case that must be granted.
        if (c.expected.empty()) {
            EXPECT_TRUE(outcome.has_value()) << c.name << ": " << outcome.error().reason();
        } else {
            SCOPED_TRACE(c.name);
            expect_deny(outcome, {AllowedTools}, c.expected);
        }
    }
}

// Resources and intents follow the tools rule. Failures from several dimensions are joined with ";
// " in a fixed order. Here doc-3 and "*" fail and doc-1 passes, giving a count of 2.
TEST(StrictSubsetChecks, ResourcesAndIntentsFollowTheSameRule) {
    auto parent = parent_scope();
    auto requested = requested_scope();
    requested.allowed_resources = matchers({"doc-3", "doc-1", "*"});
    requested.allowed_intents = {"research", "exfiltrate"};
    expect_deny(check(parent, requested), {AllowedResources, AllowedIntents},
                R"(2 resource(s) not in parent.allowed_resources (e.g. ["doc-3", "*"]); )"
                R"(1 intent(s) not in parent.allowed_intents (e.g. ["exfiltrate"]))");

    parent.allowed_resources = matchers({"*"});
    parent.allowed_intents = {"*"};
    EXPECT_TRUE(check(parent, requested).has_value());
}

// The requested max_depth must be at most the parent's minus one, and the grant keeps the
// requested value. For a parent of 0, the message shows the limit as 0 and even a request of 0 is
// refused. At the u32 maximum, the limit is 4294967294.
TEST(StrictSubsetChecks, DepthMustStayBelowTheParents) {
    struct Case {
        std::uint32_t parent, requested;
        std::string expected;
    };
    const Case cases[] = {
        {0, 0, "max_depth 0 exceeds parent.max_depth - 1 = 0"},
        {0, 5, "max_depth 5 exceeds parent.max_depth - 1 = 0"},
        {1, 0, ""},
        {1, 1, "max_depth 1 exceeds parent.max_depth - 1 = 0"},
        {3, 2, ""},
        {3, 3, "max_depth 3 exceeds parent.max_depth - 1 = 2"},
        {kMaxU32, kMaxU32 - 1, ""},
        {kMaxU32, kMaxU32, "max_depth 4294967295 exceeds parent.max_depth - 1 = 4294967294"},
    };
    for (const Case& c : cases) {
        auto parent = parent_scope();
        auto requested = requested_scope();
        parent.max_depth = c.parent;
        requested.max_depth = c.requested;
        SCOPED_TRACE(testing::Message() << c.parent << " / " << c.requested);
        const auto outcome = check(parent, requested);
        if (c.expected.empty()) {
            ASSERT_TRUE(outcome.has_value());
            EXPECT_EQ(outcome->max_depth, c.requested);
        } else {
            expect_deny(outcome, {MaxDepth}, c.expected);
        }
    }
}

// No check stops the others. The dimensions and reason parts come in the order tools, resources,
// intents, max depth, time budget, and a budget of 601 over the parent's 600 is refused.
TEST(StrictSubsetChecks, AllChecksRunAndJoinInOrder) {
    auto parent = parent_scope();
    parent.max_depth = 0;
    RequestedScope requested{.allowed_tools = {"shell"},
                             .allowed_resources = matchers({"doc-9"}),
                             .allowed_intents = {"x"},
                             .max_depth = 0,
                             .time_budget_seconds = 601};
    expect_deny(check(parent, requested), {AllowedTools, AllowedResources, AllowedIntents, MaxDepth, TimeBudget},
                R"(1 tool(s) not in parent.allowed_tools (e.g. ["shell"]); )"
                R"(1 resource(s) not in parent.allowed_resources (e.g. ["doc-9"]); )"
                R"(1 intent(s) not in parent.allowed_intents (e.g. ["x"]); )"
                "max_depth 0 exceeds parent.max_depth - 1 = 0; "
                "time_budget_seconds 601 exceeds parent.time_budget_seconds 600");
}

// Three 500-byte names make the message far longer than 512 bytes. Since the cut never splits a
// two-byte or three-byte character, the reason ends between 509 and 512 bytes.
TEST(StrictSubsetChecks, LongListReasonIsCutOnACharacterBoundary) {
    auto requested = requested_scope();
    const std::string long_name = [] {
        std::string s;
        for (int i = 0; i < 100; ++i) s += "\xC3\xA9\xE2\x82\xAC";  // five bytes per round
        return s;
    }();
    requested.allowed_tools = {long_name, long_name, long_name};
    const auto outcome = check(parent_scope(), requested);
    ASSERT_FALSE(outcome.has_value());
    const std::string& reason = outcome.error().reason();
    EXPECT_LE(reason.size(), 512u);
    EXPECT_GE(reason.size(), 509u);
    const std::string prefix = R"(3 tool(s) not in parent.allowed_tools (e.g. [")";
    EXPECT_EQ(reason.substr(0, prefix.size()), prefix);
    // It ends right after a whole "é€" pair or a whole "é".
    const std::string body = reason.substr(prefix.size());
    EXPECT_EQ(body, long_name.substr(0, body.size()));
    EXPECT_TRUE(body.ends_with("\xE2\x82\xAC") || body.ends_with("\xC3\xA9"));
}

// The budget is the smallest of the requested value, the parent's value and the threshold. The
// threshold is a u64 capped at the u32 maximum, so 2^32 imposes nothing. For example, 600, 300 and
// 120 resolve to 120, and the child deadline is now plus that.
TEST(StrictSubsetResolution, BudgetIsTheSmallestOfRequestParentAndThreshold) {
    struct Case {
        std::uint32_t parent, requested;
        std::uint64_t threshold;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {600, 300, kNoTimeBudgetCeiling, 300},
        {600, 600, kNoTimeBudgetCeiling, 600},
        {600, 300, 120, 120},
        {600, 300, 0x1'0000'0000ull, 300},  // above u32: capped before comparing
        {kMaxU32, kMaxU32, kNoTimeBudgetCeiling, kMaxU32},
        {kMaxU32, kMaxU32, 0x1'0000'0005ull, kMaxU32},
    };
    for (const Case& c : cases) {
        auto parent = parent_scope();
        auto requested = requested_scope();
        parent.time_budget_seconds = c.parent;
        // Puts the parent deadline beyond any u32 budget, so it never cuts the child deadline and
        // now + budget is what shows.
        parent.deadline = kNow.plus_seconds(std::int64_t{kMaxU32} + 10);
        requested.time_budget_seconds = c.requested;
        const auto outcome = check(parent, requested, c.threshold);
        ASSERT_TRUE(outcome.has_value()) << outcome.error().reason();
        EXPECT_EQ(outcome->time_budget_seconds, c.expected);
        EXPECT_EQ(outcome->deadline, kNow.plus_seconds(c.expected));
    }
}

// The child deadline is the earlier of the parent's deadline and now + budget.
TEST(StrictSubsetResolution, DeadlineIsTheEarlierOfParentsAndNowPlusBudget) {
    auto parent = parent_scope();
    parent.deadline = kNow.plus_seconds(100);
    auto outcome = check(parent, requested_scope());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->deadline, kNow.plus_seconds(100));
    EXPECT_EQ(outcome->time_budget_seconds, 300u);  // the budget is not shortened to match

    // With the parent 300 s plus 1 ns ahead, now + 300 is the earlier instant and becomes the
    // child's deadline.
    parent.deadline = kNow.plus_nanos(300'000'000'001);
    outcome = check(parent, requested_scope());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->deadline, kNow.plus_seconds(300));
}

// The grant copies the requested lists as given, keeping duplicates and order.
// parent_run_handle_id comes from the first argument rather than the parent's own field, and depth
// is the parent's plus one, so 7 becomes 8.
TEST(StrictSubsetResolution, ChildCopiesTheRequestAndSitsOneLevelDeeper) {
    auto parent = parent_scope();
    parent.depth = 7;
    parent.parent_run_handle_id = "ignored-here";
    RequestedScope requested{.allowed_tools = {"read", "read"},
                             .allowed_resources = matchers({"doc-2", "doc-1"}),
                             .allowed_intents = {},
                             .max_depth = 1,
                             .time_budget_seconds = 30};
    const auto outcome =
        validate_strict_subset("handle-42", parent, "corvend", "corvend", requested, kNoTimeBudgetCeiling, kNow);
    ASSERT_TRUE(outcome.has_value());
    const GrantedScope expected{.allowed_tools = {"read", "read"},
                                .allowed_resources = matchers({"doc-2", "doc-1"}),
                                .allowed_intents = {},
                                .max_depth = 1,
                                .time_budget_seconds = 30,
                                .deadline = kNow.plus_seconds(30),
                                .parent_run_handle_id = "handle-42",
                                .depth = 8};
    EXPECT_EQ(*outcome, expected);
}

// The child's depth is the parent's plus one, but it stays at the u32 maximum once reached: max -
// 1 gives max, and max stays max.
TEST(StrictSubsetResolution, DepthSaturatesAtTheU32Maximum) {
    for (const auto& [parent_depth, child_depth] : {std::pair{kMaxU32 - 1, kMaxU32}, std::pair{kMaxU32, kMaxU32}}) {
        auto parent = parent_scope();
        parent.depth = parent_depth;
        const auto outcome = check(parent, requested_scope());
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->depth, child_depth);
    }
}

// An empty tool list passes the subset check and is granted as empty.
TEST(StrictSubsetResolution, EmptyToolsAreGrantedDespiteTheWarning) {
    auto requested = requested_scope();
    requested.allowed_tools.clear();
    const auto outcome = check(parent_scope(), requested);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->allowed_tools.empty());
}

// A parent without a deadline is refused under TimeBudget, with no reason code.
TEST(StrictSubsetResolution, ParentWithoutDeadlineIsRefused) {
    auto parent = parent_scope();
    parent.deadline.reset();
    expect_deny(check(parent, requested_scope()), {TimeBudget},
                "parent RunHandle has no canonical deadline; cannot bound child deadline");
}

// The clock sits one second before the latest representable instant, so now + budget lands either
// on that instant or past it.
TEST(StrictSubsetResolution, DeadlinePastTheRepresentableRangeIsRefused) {
    const Instant latest = latest_representable_instant();
    auto parent = parent_scope();
    parent.deadline = latest;
    // One second of headroom is enough for a one-second budget...
    auto requested = requested_scope();
    requested.time_budget_seconds = 1;
    EXPECT_TRUE(check(parent, requested, kNoTimeBudgetCeiling, Instant{latest.seconds - 1, 0}).has_value());
    // ...but not for two; the overflow is reported before the missing deadline.
    requested.time_budget_seconds = 2;
    parent.deadline.reset();
    expect_deny(check(parent, requested, kNoTimeBudgetCeiling, Instant{latest.seconds - 1, 0}), {TimeBudget},
                "resolved time budget overflows wall-clock arithmetic");
}

// Shared ending of both unsatisfiable-scope messages; the prefix names the cause.
const std::string kUnsatisfiableTail =
    ". Every call it makes, tool calls and its own model turns alike, would be denied. Set time_budget_seconds on "
    "the spawn request, or raise subagent_time_budget_threshold_seconds on the agent or tenant record. This is a "
    "deployment configuration error, not a policy decision.";

// A resolved budget of 0 is refused with UnsatisfiableScope. The message lists all three inputs of
// the minimum, with the default threshold shown as the u64 maximum.
TEST(StrictSubsetDiagnostics, ZeroBudgetIsUnsatisfiable) {
    auto requested = requested_scope();
    requested.time_budget_seconds = 0;
    expect_deny(check(parent_scope(), requested), {TimeBudget},
                "unsatisfiable scope: the resolved time_budget_seconds is 0 \xE2\x80\x94 min(requested 0, parent 600, "
                "tenant threshold 18446744073709551615) \xE2\x80\x94 so the child's deadline would be its own spawn "
                "instant" + kUnsatisfiableTail,
                ReasonCode::UnsatisfiableScope);

    // A threshold of 0 resolves the budget to 0 even for a non-zero request.
    expect_deny(check(parent_scope(), requested_scope(), 0), {TimeBudget},
                "unsatisfiable scope: the resolved time_budget_seconds is 0 \xE2\x80\x94 min(requested 300, parent 600, "
                "tenant threshold 0) \xE2\x80\x94 so the child's deadline would be its own spawn instant" +
                    kUnsatisfiableTail,
                ReasonCode::UnsatisfiableScope);
}

// A parent deadline at or before now is refused. The deadline is shown with a +00:00 offset and
// milliseconds when it has a fraction, unlike the Z the JSON writer emits.
TEST(StrictSubsetDiagnostics, ParentAtOrPastItsDeadlineIsUnsatisfiable) {
    struct Case {
        Instant parent_deadline;
        std::string shown;
    };
    const Case cases[] = {
        {kNow, "2030-01-01T00:00:00+00:00"},
        {kNow.plus_seconds(-3600), "2029-12-31T23:00:00+00:00"},
        {kNow.plus_nanos(-500'000'000), "2029-12-31T23:59:59.500+00:00"},
    };
    for (const Case& c : cases) {
        auto parent = parent_scope();
        parent.deadline = c.parent_deadline;
        expect_deny(check(parent, requested_scope()), {TimeBudget},
                    "unsatisfiable scope: the parent is already at its deadline (" + c.shown +
                        "), so the child's deadline would be in the past" + kUnsatisfiableTail,
                    ReasonCode::UnsatisfiableScope);
    }
    // One nanosecond ahead is enough.
    auto parent = parent_scope();
    parent.deadline = kNow.plus_nanos(1);
    EXPECT_TRUE(check(parent, requested_scope()).has_value());
}

}  // namespace
}  // namespace hm::subagent
