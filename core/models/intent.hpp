// The intent an agent declares with a request, and its two enumerations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"

namespace hm {

class IntentCategory {
public:
    enum class Kind : std::uint8_t {
        CustomerSupport,
        DataAnalysis,
        ContentGeneration,
        SystemAdministration,
        FinancialOperation,
        ExternalIntegration,
        Research,
        CodeGeneration,
        SecurityCompliance,
        Custom,
    };

    IntentCategory(Kind kind = Kind::CustomerSupport) : kind_(kind) {}
    static IntentCategory custom(std::string text) {
        IntentCategory c(Kind::Custom);
        c.custom_text_ = std::move(text);
        return c;
    }

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    [[nodiscard]] bool is_custom() const noexcept { return kind_ == Kind::Custom; }
    // The custom text; empty for the named categories.
    [[nodiscard]] const std::string& custom_text() const noexcept { return custom_text_; }

    // "data_analysis", ... or "custom:{text}".
    [[nodiscard]] std::string text() const;
    // The JSON name: "data_analysis", ..., "custom".
    [[nodiscard]] std::string_view json_name() const noexcept { return json_name(kind_); }
    [[nodiscard]] static std::string_view json_name(Kind kind) noexcept;
    // The named category whose JSON name is `name` ("custom" included).
    [[nodiscard]] static std::optional<Kind> kind_from_json_name(std::string_view name) noexcept;
    // "`customer_support`, `data_analysis`, ..., `custom`".
    [[nodiscard]] static std::string_view json_name_list() noexcept;

    // As JSON: the name as a string, or {"custom": text}.
    [[nodiscard]] json::Value to_json() const;

    friend bool operator==(const IntentCategory&, const IntentCategory&) = default;

private:
    Kind kind_;
    std::string custom_text_;
};

// Ordered by severity: the pipeline compares levels by number.
enum class RiskLevel : std::uint8_t { Low = 1, Medium = 2, High = 3, Critical = 4 };

[[nodiscard]] std::string_view json_name(RiskLevel level) noexcept;     // "low", ...
[[nodiscard]] std::string_view display_name(RiskLevel level) noexcept;  // "Low", ...
[[nodiscard]] std::optional<RiskLevel> risk_level_from_json_name(std::string_view name) noexcept;
// "`low`, `medium`, `high`, `critical`".
[[nodiscard]] std::string_view risk_level_name_list() noexcept;

struct IntentDeclaration {
    std::string objective;
    IntentCategory category;
    RiskLevel risk_level = RiskLevel::Medium;
    std::optional<std::string> justification;
    std::optional<std::string> parent_intent_id;
    std::optional<std::string> goal_id;
    std::optional<Instant> expires_at;
    std::optional<std::string> risk_acknowledgment;
    std::vector<std::string> expected_actions;
    std::vector<std::string> expected_resources;
    bool human_approved = false;
    std::optional<std::string> approved_by;
    std::optional<std::string> approval_token;
    json::Value metadata;

    // An object with all fourteen members in declaration order; absent
    // optional members are null.
    [[nodiscard]] json::Value to_json() const;

    friend bool operator==(const IntentDeclaration&, const IntentDeclaration&) = default;
};

}  // namespace hm
