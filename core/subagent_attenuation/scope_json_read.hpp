// Reading the scope records from JSON text, in the object or the array shape.
// Errors carry the JSON reader's message and the position where it stopped.
#pragma once

#include <expected>
#include <string_view>
#include <tuple>

#include "core/json/error.hpp"
#include "core/json/record.hpp"
#include "core/models/resource_matcher.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/requested_scope.hpp"

namespace hm::subagent {

// Required: allowed_tools, allowed_resources, allowed_intents, max_depth,
// time_budget_seconds, depth; deadline and parent_run_handle_id may be
// missing or null. Array shape: the 8 values in declaration order.
[[nodiscard]] std::expected<GrantedScope, json::Error> read_granted_scope(std::string_view text);

// All five members required. Array shape: the 5 values in declaration order.
[[nodiscard]] std::expected<RequestedScope, json::Error> read_requested_scope(std::string_view text);

}  // namespace hm::subagent

template <>
struct hm::json::Record<hm::subagent::GrantedScope> {
    using S = hm::subagent::GrantedScope;
    static constexpr std::string_view name = "GrantedScope";
    static constexpr auto fields = std::tuple{
        required<&S::allowed_tools>("allowed_tools"),
        required<&S::allowed_resources>("allowed_resources"),
        required<&S::allowed_intents>("allowed_intents"),
        required<&S::max_depth>("max_depth"),
        required<&S::time_budget_seconds>("time_budget_seconds"),
        defaulted<&S::deadline>("deadline"),
        defaulted<&S::parent_run_handle_id>("parent_run_handle_id"),
        required<&S::depth>("depth"),
    };
};

template <>
struct hm::json::Record<hm::subagent::RequestedScope> {
    using S = hm::subagent::RequestedScope;
    static constexpr std::string_view name = "RequestedScope";
    static constexpr auto fields = std::tuple{
        required<&S::allowed_tools>("allowed_tools"),
        required<&S::allowed_resources>("allowed_resources"),
        required<&S::allowed_intents>("allowed_intents"),
        required<&S::max_depth>("max_depth"),
        required<&S::time_budget_seconds>("time_budget_seconds"),
    };
};
