// Validation of the intent a request declares: expiry, objective, whether the
// action and resource fit the category, justification and human approval.
#pragma once

#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/models/intent.hpp"
#include "core/models/intent_validation_result.hpp"

namespace hm::authz {

struct IntentValidatorSettings {
    // Categories whose intents must carry a justification.
    std::vector<IntentCategory> justification_categories;
    // Categories whose intents always need a human approval.
    std::vector<IntentCategory> approval_categories;
    // Intents riskier than this need a human approval whatever their category.
    RiskLevel approval_risk_threshold = RiskLevel::High;
};

// Justification for financial_operation, system_administration and
// security_compliance; approval for financial_operation and above high risk.
[[nodiscard]] IntentValidatorSettings engine_intent_settings();

class IntentValidator {
public:
    explicit IntentValidator(IntentValidatorSettings settings) : settings_(std::move(settings)) {}

    // Never fails: problems become errors (which deny later) or warnings.
    // An intent that expired before `now` reports only that.
    [[nodiscard]] IntentValidationResult validate(const IntentDeclaration& intent, std::string_view action,
                                                  std::string_view resource, Instant now) const;

    [[nodiscard]] const IntentValidatorSettings& settings() const noexcept { return settings_; }

private:
    IntentValidatorSettings settings_;
};

// The verb of an action: after the last "::" with the double quotes around it
// removed, or the whole text when it holds no "::".
[[nodiscard]] std::string_view action_verb(std::string_view action) noexcept;

// Whether the verb / resource type fits the category; a custom category fits
// everything, system_administration every resource type.
[[nodiscard]] bool verb_aligned(const IntentCategory& category, std::string_view verb) noexcept;
[[nodiscard]] bool resource_type_aligned(const IntentCategory& category, std::string_view type) noexcept;

}  // namespace hm::authz
