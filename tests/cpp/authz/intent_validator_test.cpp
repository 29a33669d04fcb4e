/*
 * Tests the intent validator through a helper that builds a low-risk declaration and validates it
 * with the engine's intent settings at one fixed instant. The cases cover how `action_verb` reads
 * action texts, and how an action and a resource align with a category or with the declaration's
 * own expected lists. They check that misalignment only adds warnings, and which errors appear and
 * in what order. They also cover the expiry and approval flags, and custom categories matched
 * against settings by their text.
 */
#include "core/authz/intent_validator.hpp"

#include <gtest/gtest.h>

namespace hm::authz {
namespace {

using Kind = IntentCategory::Kind;
using Texts = std::vector<std::string>;

// Fixed clock for every validation: `at_expiry` sits exactly on it and `expired` one second before
// it.
const Instant kNow{1'800'000'000, 0};

// The objective is non-blank and the risk Low, so a bare declaration raises no objective error;
// cases overwrite fields to trigger each error.
IntentDeclaration intent(IntentCategory category, RiskLevel risk = RiskLevel::Low) {
    IntentDeclaration d;
    d.objective = "do the work";
    d.category = std::move(category);
    d.risk_level = risk;
    return d;
}

// Builds a validator from `engine_intent_settings()` on each call, so the justification and
// approval errors seen below come from those settings.
IntentValidationResult validate(const IntentDeclaration& d, std::string_view action = R"(Action::"read")",
                                std::string_view resource = R"(Document::"d")") {
    return IntentValidator(engine_intent_settings()).validate(d, action, resource, kNow);
}

// The verb is what follows the last "::" with its surrounding quotes dropped. Text without "::" is
// returned as it stands, quotes included. "Action::" gives the empty verb.
TEST(ActionVerb, Readings) {
    EXPECT_EQ(action_verb(R"(Action::"search")"), "search");
    EXPECT_EQ(action_verb(R"(Ns::Action::""read"")"), "read");
    EXPECT_EQ(action_verb("read"), "read");
    EXPECT_EQ(action_verb(R"("read")"), R"("read")");
    EXPECT_EQ(action_verb("Action::"), "");
}

// Each row gives a category, an action and a resource, with the expected alignment of each. Verbs
// compare case-sensitively ("Read" fails for research), an empty verb fails for research, and an
// empty resource passes for system administration. A custom category without expected lists aligns
// anything.
TEST(IntentValidator, Alignment) {
    const struct {
        IntentCategory category;
        std::string action;
        std::string resource;
        bool action_aligned;
        bool resource_aligned;
    } cases[] = {
        {Kind::Research, R"(Action::"search")", R"(Document::"d")", true, true},
        {Kind::Research, "read", "Document", true, true},
        {Kind::Research, "Read", R"(Document::"d")", false, true},
        {Kind::Research, R"(Action::"")", R"(Secret::"s")", false, false},
        {Kind::SystemAdministration, R"(Action::"chat")", R"(Anything::"x")", false, true},
        {Kind::SystemAdministration, R"(Action::"delete")", "", true, true},
        {Kind::CustomerSupport, R"(Action::"chat")", R"(Conversation::"c")", true, true},
        {Kind::ExternalIntegration, R"(Action::"subscribe")", R"(Webhook::"w")", true, true},
        {Kind::FinancialOperation, R"(Action::"approve")", R"(API::"a")", true, true},
        {Kind::SecurityCompliance, R"(Action::"approve")", R"(Workflow::"w")", true, true},
        {Kind::CodeGeneration, R"(Action::"summarize")", R"(Prompt::"p")", false, true},
        {Kind::ContentGeneration, R"(Action::"write")", R"(Database::"db")", true, false},
        {Kind::DataAnalysis, R"(Action::"embed")", R"(Model::"m")", true, true},
        {IntentCategory::custom("x"), R"(Action::"Read")", R"(Whatever::"w")", true, true},
        {IntentCategory::custom("x"), R"(Action::"")", "", true, true},
    };
    for (const auto& c : cases) {
        const auto r = validate(intent(c.category), c.action, c.resource);
        EXPECT_EQ(r.action_aligned, c.action_aligned) << c.category.text() << " " << c.action;
        EXPECT_EQ(r.resource_aligned, c.resource_aligned) << c.category.text() << " " << c.resource;
        // Misalignment only warns.
        EXPECT_EQ(r.warnings.size(), std::size_t{!c.action_aligned} + std::size_t{!c.resource_aligned});
        EXPECT_TRUE(r.capability_matched);
    }
}

// Expected lists take the place of the category tables. A custom category whose lists miss both
// texts gets two warnings yet stays valid. Research with `Action::"deploy"` and `Secret::"s"`
// listed aligns both, though `Secret` fails research's table above. An unmatched entry such as "x"
// in a list costs nothing.
TEST(IntentValidator, ExpectedListsReplaceTheTables) {
    IntentDeclaration d = intent(IntentCategory::custom("x"));
    d.expected_actions = {R"(Action::"other")"};
    d.expected_resources = {R"(Doc::"other")"};
    const auto r = validate(d, R"(Action::"read")", R"(Document::"d")");
    // The action warning quotes the objective; the resource warning does not.
    EXPECT_EQ(r.warnings,
              (Texts{R"(Action 'Action::"read"' may not align with declared intent objective: 'do the work')",
                     R"(Resource 'Document::"d"' may not align with declared intent)"}));
    EXPECT_TRUE(r.valid);

    IntentDeclaration listed = intent(Kind::Research);
    listed.expected_actions = {"x", R"(Action::"deploy")"};
    listed.expected_resources = {R"(Secret::"s")"};
    const auto aligned = validate(listed, R"(Action::"deploy")", R"(Secret::"s")");
    EXPECT_TRUE(aligned.action_aligned && aligned.resource_aligned);
    EXPECT_TRUE(aligned.warnings.empty());
}

// `expired` has a blank objective and a critical financial category, yet yields only the expiry
// error with requires_approval false. This shows that expiry is reported alone.
TEST(IntentValidator, ErrorsInOrder) {
    IntentDeclaration expired = intent(Kind::FinancialOperation, RiskLevel::Critical);
    expired.objective = " ";
    expired.expires_at = Instant{kNow.seconds - 1, 0};
    IntentDeclaration at_expiry = intent(Kind::Research);
    at_expiry.expires_at = kNow;
    IntentDeclaration financial = intent(Kind::FinancialOperation, RiskLevel::Medium);
    IntentDeclaration approved = financial;
    approved.human_approved = true;
    approved.justification = "";
    IntentDeclaration blank_parent = intent(Kind::Research, RiskLevel::Critical);
    blank_parent.parent_intent_id = "  ";
    blank_parent.objective = "";
    // A custom category at High risk with no errors shows that High does not reach the approval
    // threshold of the engine settings.
    IntentDeclaration custom_justified = intent(IntentCategory::custom("ops"), RiskLevel::High);

    const struct {
        const char* name;
        IntentDeclaration declaration;
        Texts errors;
        bool expired;
        bool requires_approval;
    } cases[] = {
        {"expired reports only that", expired, {"Intent has expired"}, true, false},
        {"expiry is strictly after", at_expiry, {}, false, false},
        {"justification then approval",
         financial,
         {"Category 'financial_operation' requires justification",
          "Intent with category 'financial_operation' and risk level 'Medium' requires human approval"},
         false,
         true},
        {"human approval clears the error only", approved, {}, false, true},
        {"objective, approval, parent",
         blank_parent,
         {"Intent objective cannot be empty",
          "Intent with category 'research' and risk level 'Critical' requires human approval",
          "Parent intent ID cannot be empty when specified"},
         false,
         true},
        {"high is not above the threshold", custom_justified, {}, false, false},
    };
    for (const auto& c : cases) {
        const auto r = validate(c.declaration);
        EXPECT_EQ(r.errors, c.errors) << c.name;
        EXPECT_EQ(r.valid, c.errors.empty()) << c.name;
        EXPECT_EQ(r.expired, c.expired) << c.name;
        EXPECT_EQ(r.requires_approval, c.requires_approval) << c.name;
    }
    // An expired intent also gets no alignment warnings.
    EXPECT_TRUE(validate(expired).warnings.empty());
}

// Settings name the custom category "audit" for both justification and approval, so even a
// Low-risk "audit" intent gets both errors, rendered as 'custom:audit'. "audits" matches neither,
// since categories compare by their whole text.
TEST(IntentValidator, CustomCategoriesMatchSettingsByText) {
    IntentValidatorSettings settings;
    settings.justification_categories = {IntentCategory::custom("audit")};
    settings.approval_categories = {IntentCategory::custom("audit")};
    const IntentValidator validator(settings);
    const auto audit = validator.validate(intent(IntentCategory::custom("audit")), "read", "Doc", kNow);
    EXPECT_EQ(audit.errors,
              (Texts{"Category 'custom:audit' requires justification",
                     "Intent with category 'custom:audit' and risk level 'Low' requires human approval"}));
    const auto other = validator.validate(intent(IntentCategory::custom("audits")), "read", "Doc", kNow);
    EXPECT_TRUE(other.errors.empty());
}

}  // namespace
}  // namespace hm::authz
