/*
 * Tests the readers that turn a policy's annotation pairs into an enforcement effect, an
 * attenuation and obligations. Each test passes annotation lists straight to
 * read_enforcement_effect, read_attenuation or read_obligations and compares the value, or the
 * refusal message, with a fixed expectation. One long list, built by long_list_with_repeats,
 * checks that attenuation tool lists and redact lists both drop repeats and keep first-seen order.
 * read_obligations also takes a policy id, which appears in refusal messages, and a flag that is
 * true for a forbid.
 */
#include "core/policy/enforcement_annotations.hpp"

#include <gtest/gtest.h>

#include "core/json/write.hpp"

namespace hm::policy {
namespace {

// Only the three exact lower-case texts give a value; a change of case, a space on either side, an
// empty text or a missing annotation all give nothing.
TEST(EnforcementEffect, OnlyExactTextsSelectAnEffect) {
    EXPECT_EQ(read_enforcement_effect({{"enforcement_effect", "terminate"}}), EnforcementEffect::Terminate);
    EXPECT_EQ(read_enforcement_effect({{"enforcement_effect", "sever_subtree"}}), EnforcementEffect::SeverSubtree);
    EXPECT_EQ(read_enforcement_effect({{"enforcement_effect", "attenuate"}}), EnforcementEffect::Attenuate);
    for (const char* text : {"Terminate", " observe", "observe ", ""})
        EXPECT_FALSE(read_enforcement_effect({{"enforcement_effect", text}})) << text;
    EXPECT_FALSE(read_enforcement_effect({}));
}

// A list long enough to be read through the hash index, not only the scan:
// 100 names first met in a scrambled order, each met again (some padded with
// white space) among the first names and far past them, between empty
// fields. Each is kept once, where it first appears.
struct LongList {
    // The comma-separated annotation value, with repeats, padding and empty fields.
    std::string text;
    // The 100 names in the order they first appear, which is the order the readers must keep.
    std::vector<std::string> first_met;
};

// Because 37 and 100 share no factor, k*37 % 100 visits every number 0..99 once, so each name is
// new at its own k: k=0 gives tool0, k=1 tool37, k=2 tool74, k=3 tool11.
LongList long_list_with_repeats() {
    constexpr int kNames = 100;
    const auto name = [](int k) { return "tool" + std::to_string(k * 37 % kNames); };
    LongList list;
    for (int k = 0; k < kNames; ++k) {
        list.first_met.push_back(name(k));
        list.text += name(k) + ", " + name(k / 2) + " ,," + (k % 3 == 0 ? "\u00a0" + name(k / 3) + "\t," : "");
    }
    return list;
}

TEST(Attenuation, PrecedenceAndLists) {
    const LongList long_list = long_list_with_repeats();
    struct Case {
        Annotations annotations;
        std::optional<Attenuation> expected;
    };
    // A present allow list that trims to nothing gives no attenuation even when a drop list is
    // also given, and attenuate_to must be exactly "read_only" to mean an empty allow list.
    const Case cases[] = {
        {{{"attenuate_allow_tools", "search, fetch ,search"}}, AllowTools{{"search", "fetch"}}},
        {{{"attenuate_allow_tools", " , ,"}, {"attenuate_drop_tools", "shell"}}, std::nullopt},
        {{{"attenuate_drop_tools", "shell,\u00a0exec"}}, DropTools{{"shell", "exec"}}},
        {{{"attenuate_to", "read_only"}}, AllowTools{}},
        {{{"attenuate_to", "READ_ONLY"}}, std::nullopt},
        {{{"attenuate_to", "read_only "}}, std::nullopt},
        {{}, std::nullopt},
        {{{"attenuate_allow_tools", long_list.text}}, AllowTools{long_list.first_met}},
        {{{"attenuate_drop_tools", long_list.text}}, DropTools{long_list.first_met}},
    };
    // std::optional equality also checks which alternative is held, so AllowTools and DropTools
    // with the same names are different results.
    for (const Case& c : cases) EXPECT_EQ(read_attenuation(c.annotations), c.expected);
}

// max_items takes ASCII digits with optional leading zeros and surrounding spaces, from 1 up to
// 2^32-1; a sign, an inner space, zero or 2^32 is refused. log_values takes only "true" after
// trimming, and redact needs one non-empty name. An unknown suffix is kept even with an empty
// value, while a bare "obligate_" is refused.
TEST(Obligations, ValuesAreParsedStrictly) {
    struct Case {
        const char* name;
        const char* value;
        bool ok;
    };
    const Case cases[] = {
        {"obligate_max_items", "007", true},        {"obligate_max_items", " 4294967295 ", true},
        {"obligate_max_items", "0", false},         {"obligate_max_items", "000", false},
        {"obligate_max_items", "+5", false},        {"obligate_max_items", "4294967296", false},
        {"obligate_max_items", "", false},          {"obligate_max_items", "1 2", false},
        {"obligate_log_values", " true ", true},    {"obligate_log_values", "TRUE", false},
        {"obligate_log_values", "1", false},        {"obligate_redact", ",,", false},
        {"obligate_redact", "ssn, email", true},    {"obligate_", "anything", false},
        {"obligate_watermark", "", true},
    };
    for (const Case& c : cases) {
        // false marks the policy as a permit, so only the value itself can cause a refusal.
        auto result = read_obligations({{c.name, c.value}}, "p1", false);
        EXPECT_EQ(result.has_value(), c.ok) << c.name << "=" << c.value;
    }
    // Leading zeros are dropped, so "007" reads as 7.
    EXPECT_EQ((*read_obligations({{"obligate_max_items", "007"}}, "p1", false))->max_items, 7u);
    const LongList long_list = long_list_with_repeats();
    EXPECT_EQ((*read_obligations({{"obligate_redact", long_list.text}}, "p1", false))->redact, long_list.first_met);
}

TEST(Obligations, RefusalMessages) {
    EXPECT_EQ(read_obligations({{"obligate_redact", ",,"}}, "p1", false).error().message(),
              "Policy syntax error: policy p1 rejected: malformed @obligate_redact(\",,\"): expected a comma-separated "
              "list with at least one non-empty field name (a malformed obligation is never silently dropped)");
    EXPECT_EQ(read_obligations({{"obligate_watermark", "on"}}, "p2", true).error().message(),
              "Policy syntax error: policy p2 rejected: @obligate_* annotations are only valid on a permit; a forbid "
              "can never produce an Allow to obligate");
    // A malformed obligation on a forbid reports the malformed value, not the forbid.
    EXPECT_EQ(read_obligations({{"obligate_max_items", "0"}}, "p3", true).error().message(),
              "Policy syntax error: policy p3 rejected: malformed @obligate_max_items(\"0\"): expected a decimal "
              "integer in 1..=4294967295 (ASCII digits only) (a malformed obligation is never silently dropped)");
    // Byte order decides which malformed annotation is reported.
    const auto first = read_obligations({{"obligate_max_items", "0"}, {"obligate_log_values", "yes"}}, "p4", false);
    // "obligate_log_values" sorts before "obligate_max_items" ('l' before 'm'), so the log_values
    // error is the one reported, even though max_items comes first in the list.
    EXPECT_NE(first.error().message().find("@obligate_log_values(\"yes\")"), std::string::npos);
}

// to_json writes only the members that are set, in the order redact, max_items, log_values, extra.
// Unknown obligate_ names go under "extra", keyed by the text after the prefix.
TEST(Obligations, JsonFormLeavesOutEmptyMembers) {
    auto watermark = read_obligations({{"obligate_watermark", "  on  "}, {"other", "x"}}, "p", false);
    ASSERT_TRUE(watermark.has_value() && watermark->has_value());
    // The watermark value is trimmed to "on", and the annotation that lacks the obligate_ prefix
    // is ignored.
    EXPECT_EQ(json::to_string((*watermark)->to_json()), R"({"extra":{"watermark":"on"}})");

    Obligations redact_log;
    redact_log.redact = {"ssn", "email"};
    redact_log.log_values = false;
    // A log_values that is set to false is still written; only an unset member is left out.
    EXPECT_EQ(json::to_string(redact_log.to_json()), R"({"redact":["ssn","email"],"log_values":false})");

    auto all = read_obligations({{"obligate_redact", "a"},
                                 {"obligate_max_items", "3"},
                                 {"obligate_log_values", "true"},
                                 {"obligate_z", "1"},
                                 {"obligate_Redact", "2"}},
                                "p", false);
    // The extra keys come out as "Redact" before "z" because capital letters sort before
    // lower-case ones.
    EXPECT_EQ(json::to_string((*all)->to_json()),
              R"({"redact":["a"],"max_items":3,"log_values":true,"extra":{"Redact":"2","z":"1"}})");

    // With no obligate_ annotation, a forbid gives a successful read that holds no obligations;
    // the forbid refusal needs an obligation to be present.
    EXPECT_FALSE(*read_obligations({{"enforcement_effect", "observe"}}, "p", true));
}

}  // namespace
}  // namespace hm::policy
