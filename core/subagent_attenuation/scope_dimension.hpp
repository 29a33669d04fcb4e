// Which part of a scope a violation concerns, and the reason codes a
// violation may carry.
#pragma once

#include <cstdint>
#include <string_view>

namespace hm::subagent {

enum class ScopeDimension : std::uint8_t {
    AllowedTools = 0,
    AllowedResources = 1,
    AllowedIntents = 2,
    MaxDepth = 3,
    TimeBudget = 4,  // time_budget_seconds and deadline
    CrossTenant = 5,
};

enum class ReasonCode : std::uint8_t {
    DelegationDepthExceeded = 0,
    // The child passed the subset checks but could make no call at all.
    UnsatisfiableScope = 1,
};

// "AllowedTools", ...: the text in the violations list of an attenuate_scope answer.
[[nodiscard]] constexpr std::string_view dimension_name(ScopeDimension d) noexcept {
    switch (d) {
        case ScopeDimension::AllowedTools: return "AllowedTools";
        case ScopeDimension::AllowedResources: return "AllowedResources";
        case ScopeDimension::AllowedIntents: return "AllowedIntents";
        case ScopeDimension::MaxDepth: return "MaxDepth";
        case ScopeDimension::TimeBudget: return "TimeBudget";
        case ScopeDimension::CrossTenant: return "CrossTenant";
    }
    return "";
}

// "allowed_tools", ...: the text lineage payloads use.
[[nodiscard]] constexpr std::string_view dimension_snake_name(ScopeDimension d) noexcept {
    switch (d) {
        case ScopeDimension::AllowedTools: return "allowed_tools";
        case ScopeDimension::AllowedResources: return "allowed_resources";
        case ScopeDimension::AllowedIntents: return "allowed_intents";
        case ScopeDimension::MaxDepth: return "max_depth";
        case ScopeDimension::TimeBudget: return "time_budget";
        case ScopeDimension::CrossTenant: return "cross_tenant";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view reason_code_name(ReasonCode c) noexcept {
    switch (c) {
        case ReasonCode::DelegationDepthExceeded: return "DELEGATION_DEPTH_EXCEEDED";
        case ReasonCode::UnsatisfiableScope: return "UNSATISFIABLE_SCOPE";
    }
    return "";
}

}  // namespace hm::subagent
