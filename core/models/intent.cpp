/*
 * Converts intent categories and risk levels between enumerators and JSON names through name
 * tables indexed by enumerator value, and builds an intent declaration's JSON object. Lookups by
 * name scan a table in order; the name lists used in error messages are fixed strings kept apart
 * from the tables.
 */
#include "core/models/intent.hpp"

#include <array>

#include "core/models/json_forms.hpp"

namespace hm {
namespace {

// The order must match IntentCategory::Kind, since the enumerator value is the index; "custom" is
// last, like Kind::Custom.
constexpr std::array<std::string_view, 10> kCategoryNames = {
    "customer_support",      "data_analysis", "content_generation", "system_administration", "financial_operation",
    "external_integration", "research",      "code_generation",    "security_compliance",   "custom",
};

// Risk levels start at 1, so both tables are read at value minus one: Low reads index 0.
constexpr std::array<std::string_view, 4> kRiskNames = {"low", "medium", "high", "critical"};
constexpr std::array<std::string_view, 4> kRiskDisplayNames = {"Low", "Medium", "High", "Critical"};

}  // namespace

std::string_view IntentCategory::json_name(Kind kind) noexcept { return kCategoryNames[static_cast<std::size_t>(kind)]; }

std::optional<IntentCategory::Kind> IntentCategory::kind_from_json_name(std::string_view name) noexcept {
    // "custom" matches as well, giving Kind::Custom with no text attached.
    for (std::size_t i = 0; i < kCategoryNames.size(); ++i)
        if (kCategoryNames[i] == name) return static_cast<Kind>(i);
    return std::nullopt;
}

// Written by hand to match kCategoryNames; used in unknown-variant messages.
std::string_view IntentCategory::json_name_list() noexcept {
    return "`customer_support`, `data_analysis`, `content_generation`, `system_administration`, "
           "`financial_operation`, `external_integration`, `research`, `code_generation`, "
           "`security_compliance`, `custom`";
}

std::string IntentCategory::text() const {
    // Custom text "triage" gives "custom:triage", while the JSON name of the same category is just
    // "custom".
    if (kind_ == Kind::Custom) return "custom:" + custom_text_;
    return std::string(json_name());
}

json::Value IntentCategory::to_json() const {
    // The one-member object carries the text and is the form the JSON reader's object branch
    // accepts.
    if (kind_ == Kind::Custom) return json::Object{{"custom", custom_text_}};
    return json::Value(json_name());
}

std::string_view json_name(RiskLevel level) noexcept { return kRiskNames[static_cast<std::size_t>(level) - 1]; }

std::string_view display_name(RiskLevel level) noexcept {
    return kRiskDisplayNames[static_cast<std::size_t>(level) - 1];
}

std::optional<RiskLevel> risk_level_from_json_name(std::string_view name) noexcept {
    // Adding one undoes the table offset, so "high" at index 2 gives High = 3.
    for (std::size_t i = 0; i < kRiskNames.size(); ++i)
        if (kRiskNames[i] == name) return static_cast<RiskLevel>(i + 1);
    return std::nullopt;
}

std::string_view risk_level_name_list() noexcept { return "`low`, `medium`, `high`, `critical`"; }

json::Value IntentDeclaration::to_json() const {
    json::Object out;
    out.reserve(14);
    out.append_unique("objective", objective);
    out.append_unique("category", category.to_json());
    out.append_unique("risk_level", json::Value(json_name(risk_level)));
    out.append_unique("justification", optional_text(justification));
    out.append_unique("parent_intent_id", optional_text(parent_intent_id));
    out.append_unique("goal_id", optional_text(goal_id));
    // The expiry is written as RFC 3339 text ending in Z, or as null when absent.
    out.append_unique("expires_at", expires_at ? json::Value(json::to_rfc3339_z(*expires_at)) : json::Value());
    out.append_unique("risk_acknowledgment", optional_text(risk_acknowledgment));
    out.append_unique("expected_actions", string_array(expected_actions));
    out.append_unique("expected_resources", string_array(expected_resources));
    out.append_unique("human_approved", human_approved);
    out.append_unique("approved_by", optional_text(approved_by));
    out.append_unique("approval_token", optional_text(approval_token));
    out.append_unique("metadata", metadata);
    return out;
}

}  // namespace hm
