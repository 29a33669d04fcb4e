/*
 * Tests analyze_policy, which turns a policy record's Cedar text and metadata, plus optional
 * parsed facts, into a PolicyAnalysis. Types, references, context keys and complexity are found by
 * scanning the raw text, so comments and stray punctuation count as the cases show. Metadata adds
 * intent flags, categories and constraints. The annotations in ParsedPolicyFacts supply the
 * enforcement effect, the attenuation and the obligations, and an obligation on a forbid makes the
 * analysis fail.
 */
#include "core/policy/policy_analysis.hpp"

#include <gtest/gtest.h>

namespace hm::policy {
namespace {

using Texts = std::vector<std::string>;

// Every test policy has the id "p1", so the analysis's policy_id can be checked against it.
Policy policy_with(std::string code, json::Value metadata = {}) {
    Policy p;
    p.id = "p1";
    p.name = "n";
    p.code = std::move(code);
    p.metadata = std::move(metadata);
    return p;
}

PolicyAnalysis analyze(std::string code, json::Value metadata = {}) {
    // Passing std::nullopt gives no parsed facts, so the annotation-based fields stay unset. A
    // failure is reported by the EXPECT, and a default analysis is returned so the caller can go
    // on.
    auto result = analyze_policy(policy_with(std::move(code), std::move(metadata)), std::nullopt);
    EXPECT_TRUE(result.has_value());
    return result.value_or(PolicyAnalysis{});
}

TEST(PolicyAnalysis, EmptyTextGivesDefaults) {
    const PolicyAnalysis a = analyze("");
    EXPECT_EQ(a.policy_id, "p1");
    EXPECT_EQ(a.principal_type, "User");
    EXPECT_EQ(a.action_type, "Action");
    EXPECT_EQ(a.resource_type, "Resource");
    EXPECT_TRUE(a.principal_refs.empty() && a.action_refs.empty() && a.resource_refs.empty());
    EXPECT_TRUE(a.context_keys.empty() && a.intent_categories.empty() && a.requirements.empty());
    EXPECT_EQ(a.complexity, 1);
    // Complexity starts at 1 even for empty text, and every flag and optional stays unset.
    EXPECT_FALSE(a.intent_required || a.is_forbid || a.enforcement_effect || a.obligations);
}

TEST(PolicyAnalysis, TypesAreFoundAnywhereInTheText) {
    struct Case {
        const char* code;
        const char* principal;
        const char* resource;
    };
    // The types are taken from names written anywhere, even in a comment or on the other side of
    // the scope. Bot is not taken as a principal type while Service is, and when Model and Tool
    // both appear, Tool is chosen.
    const Case cases[] = {
        {R"(permit(principal, action, resource == User::"u1");)", "User", "Resource"},
        {R"(permit(principal is Agent, action, resource) when { resource is Model || Tool::"t" == resource };)",
         "Agent", "Tool"},
        {R"(permit(principal in Group::"g", action, resource is Connect);)", "Group", "Connect"},
        {R"(permit(principal == Bot::"b", action, resource == Service::"s");)", "Service", "Resource"},
        {R"(// Role::"r" in a comment
permit(principal, action, resource == Photo::"p");)", "Role", "Photo"},
    };
    for (const Case& c : cases) {
        const PolicyAnalysis a = analyze(c.code);
        EXPECT_EQ(a.principal_type, c.principal) << c.code;
        EXPECT_EQ(a.resource_type, c.resource) << c.code;
    }
}

TEST(PolicyAnalysis, ReferencesAndContextKeysKeepPunctuationAndDuplicates) {
    const PolicyAnalysis refs = analyze("when { principal.level > 2 && resource.owner == principal.id }");
    EXPECT_EQ(refs.principal_refs, (Texts{"principal.level", "principal.id"}));
    EXPECT_EQ(refs.resource_refs, (Texts{"resource.owner"}));
    EXPECT_TRUE(refs.action_refs.empty());

    // A reference keeps its whole token, punctuation included, and is listed once for each
    // "principal" inside it, so here the same text appears twice.
    EXPECT_EQ(analyze(R"(principal::x.principal.y a)").principal_refs,
              (Texts{"principal::x.principal.y", "principal::x.principal.y"}));
    EXPECT_EQ(analyze("context.time").context_keys, (Texts{"time", "time"}));
    // "context.time" gives "time" twice, and "context.timestamp" gives both "time" and
    // "timestamp", so a key can also be found inside a longer one.
    EXPECT_EQ(analyze("context.timestamp").context_keys, (Texts{"time", "timestamp"}));
    // Only "a" from "context.a.b" and "mfa)" from "context.mfa)" come out. A token that starts
    // with "(", an empty key and a key after a double dot give nothing.
    EXPECT_EQ(analyze("context.a.b context.mfa) (context.mfa context. context..x").context_keys,
              (Texts{"a", "mfa)"}));
    // The ideographic space and the line separator both split tokens, and each key is listed
    // twice, as with "time" above.
    EXPECT_EQ(analyze("x\u3000context.location\u2028context.emergency").context_keys,
              (Texts{"location", "emergency", "location", "emergency"}));
    EXPECT_TRUE(analyze("permit(principal, action, resource);").principal_refs.empty());
}

TEST(PolicyAnalysis, ComplexityCountsPresenceOnly) {
    const PolicyAnalysis forbid =
        analyze("forbid(principal, action, resource) when { (context.time >= 9) && !(principal.level == 2) };");
    EXPECT_EQ(forbid.complexity, 8);
    EXPECT_EQ(forbid.context_keys, (Texts{"time"}));
    EXPECT_EQ(forbid.principal_refs, (Texts{"!(principal.level"}));
    EXPECT_EQ(analyze("permit(principal, action, resource);").complexity, 1);
    // Repeats add nothing: 1 for the base, 1 for && and 1 for ! gives 3.
    EXPECT_EQ(analyze("a && b && c !! ! ").complexity, 3);
    EXPECT_EQ(analyze("&& ! in is context. principal. resource. action. == forbid ((( ").complexity, 10);
}

TEST(PolicyAnalysis, IntentFeaturesFromTextAndMetadata) {
    EXPECT_TRUE(analyze("action == Action::\"declare_intent\"").intent_required);
    // Only a boolean false in the metadata turns off the intent need found in the text; the string
    // "no" leaves it on.
    EXPECT_FALSE(analyze("declare_intent", json::Object{{"intent_required", false}}).intent_required);
    EXPECT_TRUE(analyze("declare_intent", json::Object{{"intent_required", "no"}}).intent_required);
    EXPECT_TRUE(analyze("", json::Object{{"intent_required", true}}).intent_required);

    const PolicyAnalysis categories =
        analyze("DataAnalysis", json::Object{{"intent_categories", json::Array{"research", "data_analysis", 5}}});
    // Categories from the metadata and from the text are merged, sorted and kept once each, and
    // the number 5 is dropped.
    EXPECT_EQ(categories.intent_categories, (Texts{"data_analysis", "research"}));

    const PolicyAnalysis financial = analyze("FinancialOperation human_approved");
    EXPECT_EQ(financial.intent_categories, (Texts{"financial_operation"}));
    EXPECT_EQ(financial.requirements, (Texts{"requires_approval", "requires_justification"}));

    // A risk level is needed after risk_level; the bare word "critical" adds nothing, and when two
    // levels appear, the case shows critical winning.
    EXPECT_EQ(analyze("risk_level High critical").requirements, (Texts{"max_risk_level:critical"}));
    EXPECT_EQ(analyze("risk_level high").requirements, (Texts{"max_risk_level:high"}));
    EXPECT_TRUE(analyze("critical").requirements.empty());
    // The metadata constraints come out sorted and kept once each, and metadata that is not an
    // object adds none.
    EXPECT_EQ(analyze("x", json::Object{{"intent_constraints", json::Array{"b", "a", "b"}}}).requirements,
              (Texts{"a", "b"}));
    EXPECT_TRUE(analyze("x", json::Value("not an object")).requirements.empty());
}

TEST(PolicyAnalysis, AnnotationFieldsComeFromParsedFacts) {
    ParsedPolicyFacts facts;
    facts.is_forbid = false;
    facts.annotations = {{"enforcement_effect", "attenuate"}, {"attenuate_to", "read_only"}, {"obligate_x", "1"}};
    // The attenuation, effect and obligations come from facts.annotations, not from the policy
    // text.
    auto a = analyze_policy(policy_with("permit(principal, action, resource);"), facts);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->enforcement_effect, EnforcementEffect::Attenuate);
    EXPECT_EQ(a->attenuation, Attenuation(AllowTools{}));
    ASSERT_TRUE(a->obligations.has_value());

    facts.annotations = {{"enforcement_effect", "observe"}, {"attenuate_to", "read_only"}};
    facts.is_forbid = true;
    a = analyze_policy(policy_with("forbid(principal, action, resource);"), facts);
    EXPECT_TRUE(a->is_forbid);
    // On a forbid, attenuate_to gives no attenuation.
    EXPECT_FALSE(a->attenuation.has_value());

    facts.annotations = {{"obligate_x", "1"}};
    // An obligation on a forbid makes the whole analysis fail, not just that field.
    EXPECT_FALSE(analyze_policy(policy_with("forbid(principal, action, resource);"), facts).has_value());
}

}  // namespace
}  // namespace hm::policy
