/*
 * Checks how a ScopeViolation keeps its dimensions, its reason text and an optional reason code,
 * and the names given to dimensions and codes. The reason is cut to at most 512 bytes without
 * splitting a UTF-8 character. The cases place two-, three- and four-byte characters across that
 * limit, and a malformed input shows that the cut never empties the text.
 */
#include "core/subagent_attenuation/scope_violation.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hm::subagent {
namespace {

// One truncation case: the input reason and how many leading bytes of it must remain. The stored
// reason is always exactly that prefix of the input.
struct TruncationCase {
    const char* name;
    std::string reason;
    std::size_t expected_bytes;
};

// "é" is two bytes, "€" three, "😀" four.
std::string ascii_then(std::size_t ascii, const std::string& tail) { return std::string(ascii, 'a') + tail; }

// Worked edges: after 511 ASCII bytes, a two-byte character would need bytes 511 and 512, so only
// 511 bytes stay; after 510 ASCII bytes it ends exactly at 512 and is kept. 300 two-byte
// characters are cut to 512, an even count, while 200 three-byte characters are cut to 510, the
// largest multiple of three not above 512.
TEST(ScopeViolationReason, CutsToAtMost512BytesOnACharacterBoundary) {
    const TruncationCase cases[] = {
        {"empty", "", 0},
        {"exactly 512 ASCII bytes kept", std::string(512, 'x'), 512},
        {"600 ASCII bytes cut to 512", std::string(600, 'x'), 512},
        {"two-byte character over 511..512 dropped", ascii_then(511, "\xC3\xA9") + "tail", 511},
        {"two-byte character ending at 511 kept", ascii_then(510, "\xC3\xA9") + "tail", 512},
        {"three-byte character over 510..512 dropped", ascii_then(510, "\xE2\x82\xAC") + "z", 510},
        {"three-byte character over 511..513 dropped", ascii_then(511, "\xE2\x82\xAC"), 511},
        {"four-byte character over 509..512 dropped", ascii_then(509, "\xF0\x9F\x98\x80") + "z", 509},
        {"four-byte character over 511..514 dropped", ascii_then(511, "\xF0\x9F\x98\x80"), 511},
        {"multi-byte text exactly 512 bytes kept", ascii_then(508, "\xF0\x9F\x98\x80"), 512},
        {"all two-byte characters", [] {
             std::string s;
             for (int i = 0; i < 300; ++i) s += "\xC3\xA9";
             return s;
         }(), 512},
        {"all three-byte characters", [] {
             std::string s;
             for (int i = 0; i < 200; ++i) s += "\xE2\x82\xAC";
             return s;
         }(), 510},
    };
    for (const TruncationCase& c : cases) {
        // The dimension passed is irrelevant here; only the stored reason is checked.
        const ScopeViolation v({ScopeDimension::AllowedTools}, c.reason);
        EXPECT_EQ(v.reason().size(), c.expected_bytes) << c.name;
        EXPECT_EQ(v.reason(), c.reason.substr(0, c.expected_bytes)) << c.name;
    }
}

TEST(ScopeViolationReason, MalformedTextIsStillBoundedAndNeverEmptiedByTheWalkBack) {
    // Continuation bytes throughout: the walk back stops after three steps.
    const ScopeViolation v({ScopeDimension::TimeBudget}, std::string(600, '\x80'));
    // 512 bytes are kept before the walk back starts, and three steps back leave 509.
    EXPECT_EQ(v.reason().size(), 509u);
}

// Dimensions are kept in the order given, and the reason code is absent unless it is passed in.
TEST(ScopeViolationReason, KeepsDimensionsAndCode) {
    const ScopeViolation v({ScopeDimension::MaxDepth, ScopeDimension::TimeBudget}, "r",
                           ReasonCode::UnsatisfiableScope);
    EXPECT_EQ(v.violations(), (std::vector{ScopeDimension::MaxDepth, ScopeDimension::TimeBudget}));
    EXPECT_EQ(v.reason_code(), ReasonCode::UnsatisfiableScope);
    EXPECT_FALSE(ScopeViolation({}, "r").reason_code().has_value());
}

// Each dimension has a CamelCase name and a snake_case payload name. TimeBudget's payload name is
// "time_budget", not the field name time_budget_seconds.
TEST(ScopeDimensionNames, AnswerAndPayloadTexts) {
    struct Case {
        ScopeDimension dimension;
        std::string_view name, snake;
    };
    const Case cases[] = {
        {ScopeDimension::AllowedTools, "AllowedTools", "allowed_tools"},
        {ScopeDimension::AllowedResources, "AllowedResources", "allowed_resources"},
        {ScopeDimension::AllowedIntents, "AllowedIntents", "allowed_intents"},
        {ScopeDimension::MaxDepth, "MaxDepth", "max_depth"},
        {ScopeDimension::TimeBudget, "TimeBudget", "time_budget"},
        {ScopeDimension::CrossTenant, "CrossTenant", "cross_tenant"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dimension_name(c.dimension), c.name);
        EXPECT_EQ(dimension_snake_name(c.dimension), c.snake);
    }
    EXPECT_EQ(reason_code_name(ReasonCode::DelegationDepthExceeded), "DELEGATION_DEPTH_EXCEEDED");
    EXPECT_EQ(reason_code_name(ReasonCode::UnsatisfiableScope), "UNSATISFIABLE_SCOPE");
}

}  // namespace
}  // namespace hm::subagent
