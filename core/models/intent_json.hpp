// How an intent declaration and its two enumerations are read from JSON text.
#pragma once

#include <tuple>

#include "core/json/record.hpp"
#include "core/models/intent.hpp"

// A category is a name ("research") or a one-member object ({"research":null},
// {"custom":"text"}); a bare "custom" lacks its text.
template <>
struct hm::json::Kind<hm::IntentCategory> {
    static Expected<IntentCategory> read(Reader& reader);
};

// A risk level is a name ("high") or a one-member object ({"high":null}).
template <>
struct hm::json::Kind<hm::RiskLevel> {
    static Expected<RiskLevel> read(Reader& reader);
};

template <>
struct hm::json::Record<hm::IntentDeclaration> {
    using T = IntentDeclaration;
    static constexpr std::string_view name = "IntentDeclaration";
    static constexpr auto fields = std::tuple{
        required<&T::objective>("objective"),
        required<&T::category>("category"),
        defaulted<&T::risk_level>("risk_level"),
        defaulted<&T::justification>("justification"),
        defaulted<&T::parent_intent_id>("parent_intent_id"),
        defaulted<&T::goal_id>("goal_id"),
        defaulted<&T::expires_at>("expires_at"),
        defaulted<&T::risk_acknowledgment>("risk_acknowledgment"),
        defaulted<&T::expected_actions>("expected_actions"),
        defaulted<&T::expected_resources>("expected_resources"),
        defaulted<&T::human_approved>("human_approved"),
        defaulted<&T::approved_by>("approved_by"),
        defaulted<&T::approval_token>("approval_token"),
        defaulted<&T::metadata>("metadata"),
    };
};
