/*
 * Checks a declared intent against the action and resource it is used for. Errors make the result
 * invalid, while warnings do not, and an expired intent stops at that first error. Action and
 * resource alignment uses the intent's explicit expected lists when they are given, and otherwise
 * the per-category word tables indexed by the category kind. The justification and human-approval
 * requirements come from the validator's settings.
 */
#include "core/authz/intent_validator.hpp"

#include <algorithm>
#include <array>

#include "core/json/white_space.hpp"
#include "core/models/type_prefix.hpp"

namespace hm::authz {
namespace {

using Kind = IntentCategory::Kind;
// Space-separated words, indexed by category kind; custom is handled before the lookup.
constexpr std::array<std::string_view, 9> kAlignedVerbs = {
    "read list chat search analyze summarize",                // customer_support
    "read list embed search analyze generate summarize",      // data_analysis
    "read chat write create generate",                        // content_generation
    "read list write create update delete invoke execute",    // system_administration
    "read invoke review execute approve",                     // financial_operation
    "read invoke stream execute subscribe",                   // external_integration
    "read list search analyze summarize",                     // research
    "read write create analyze generate",                     // code_generation
    "read list review analyze approve",                       // security_compliance
};

// Each entry is matched exactly against the resource's type. The empty system administration entry
// is never consulted, because resource_type_aligned answers true for that kind first.
constexpr std::array<std::string_view, 9> kAlignedResourceTypes = {
    "User Tool Memory Document Resource Conversation",  // customer_support
    "File Model Memory Document Database Resource",     // data_analysis
    "File Model Prompt Document Resource",              // content_generation
    "",                                                 // system_administration: every type
    "API Secret Document Database Resource",            // financial_operation
    "API Tool Secret Webhook Resource",                 // external_integration
    "File Model Memory Document Database Resource",     // research
    "File Tool Model Prompt Document Resource",         // code_generation
    "User Agent Secret Document Resource Workflow",     // security_compliance
};

// Whether `word` is one of the space-separated words; an empty word never is.
constexpr bool listed(std::string_view words, std::string_view word) noexcept {
    // Walks the list one word at a time. For example, "read list" against "list" compares "read",
    // drops "read ", and then matches "list"; an empty list returns false at once.
    while (!words.empty()) {
        const std::size_t space = words.find(' ');
        if (words.substr(0, space) == word) return true;
        if (space == std::string_view::npos) break;
        words.remove_prefix(space + 1);
    }
    return false;
}

bool contains(const std::vector<IntentCategory>& categories, const IntentCategory& category) {
    return std::find(categories.begin(), categories.end(), category) != categories.end();
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Every error clears valid; warnings are pushed directly and leave valid as it is.
void add_error(IntentValidationResult& result, std::string error) {
    result.valid = false;
    result.errors.push_back(std::move(error));
}

}  // namespace

// The three values initialize the settings' members in declaration order. The risk threshold is
// High, so only a level ranked above High triggers approval by risk.
IntentValidatorSettings engine_intent_settings() {
    return {
        {Kind::FinancialOperation, Kind::SystemAdministration, Kind::SecurityCompliance},
        {Kind::FinancialOperation},
        RiskLevel::High,
    };
}

// The verb is whatever follows the last "::", with leading and trailing double quotes stripped, so
// Action::"read" gives read; text without "::" is returned whole.
std::string_view action_verb(std::string_view action) noexcept {
    const std::size_t last = action.rfind("::");
    if (last == std::string_view::npos) return action;
    std::string_view verb = action.substr(last + 2);
    while (verb.starts_with('"')) verb.remove_prefix(1);
    while (verb.ends_with('"')) verb.remove_suffix(1);
    return verb;
}

bool verb_aligned(const IntentCategory& category, std::string_view verb) noexcept {
    if (category.is_custom()) return true;
    // For example, research with the verb "write" is not aligned, since its row lists only read,
    // list, search, analyze and summarize.
    return listed(kAlignedVerbs[static_cast<std::size_t>(category.kind())], verb);
}

bool resource_type_aligned(const IntentCategory& category, std::string_view type) noexcept {
    // Every other kind needs `type` in its row, so Secret fits financial_operation but not
    // research.
    if (category.is_custom() || category.kind() == Kind::SystemAdministration) return true;
    return listed(kAlignedResourceTypes[static_cast<std::size_t>(category.kind())], type);
}

IntentValidationResult IntentValidator::validate(const IntentDeclaration& intent, std::string_view action,
                                                 std::string_view resource, Instant now) const {
    // The alignment flags start true and are cleared only by a failing check.
    IntentValidationResult result;
    result.valid = true;
    result.action_aligned = true;
    result.resource_aligned = true;
    result.capability_matched = true;

    // An intent counts as expired only strictly after expires_at. Returning here leaves the
    // alignment flags true and runs no further check.
    if (intent.expires_at && now > *intent.expires_at) {
        result.expired = true;
        add_error(result, "Intent has expired");
        return result;
    }

    // An objective of only white space counts as empty, and the check does not stop validation.
    if (trim_white_space(intent.objective).empty()) add_error(result, "Intent objective cannot be empty");

    // A non-empty expected_actions list must contain the full action text exactly; the verb is
    // compared with the category's table only when that list is empty.
    const bool action_fits = intent.expected_actions.empty() ? verb_aligned(intent.category, action_verb(action))
                                                             : contains(intent.expected_actions, action);
    if (!action_fits) {
        result.action_aligned = false;
        std::string warning = "Action '";
        warning.append(action).append("' may not align with declared intent objective: '");
        warning.append(intent.objective).append("'");
        result.warnings.push_back(std::move(warning));
    }

    const bool resource_fits = intent.expected_resources.empty()
                                   ? resource_type_aligned(intent.category, split_type_prefix(resource))
                                   : contains(intent.expected_resources, resource);
    if (!resource_fits) {
        result.resource_aligned = false;
        std::string warning = "Resource '";
        warning.append(resource).append("' may not align with declared intent");
        result.warnings.push_back(std::move(warning));
    }

    // A justification that is present counts, even an empty one.
    if (contains(settings_.justification_categories, intent.category) && !intent.justification)
        add_error(result, "Category '" + intent.category.text() + "' requires justification");

    // Either condition is enough: a category in the approval list at any risk, or any category
    // whose risk is above the threshold.
    if (contains(settings_.approval_categories, intent.category) ||
        intent.risk_level > settings_.approval_risk_threshold) {
        // Approval by a human clears the error, never the requirement.
        result.requires_approval = true;
        if (!intent.human_approved) {
            std::string error = "Intent with category '";
            error.append(intent.category.text()).append("' and risk level '");
            error.append(display_name(intent.risk_level)).append("' requires human approval");
            add_error(result, std::move(error));
        }
    }

    // An absent parent id passes, but one that is present and blank is an error.
    if (intent.parent_intent_id && trim_white_space(*intent.parent_intent_id).empty())
        add_error(result, "Parent intent ID cannot be empty when specified");

    // A result can be invalid and still hold warnings, and its errors accumulate in the order the
    // checks run.
    return result;
}

}  // namespace hm::authz
