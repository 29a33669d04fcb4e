/*
 * Tests one call against a granted scope and gathers every finding into one ViolationBuilder
 * instead of stopping at the first, so a single violation can name tools, resources, intents and
 * time together. The tool test takes the action text, the name inside Action::"...", the resource
 * text or the id inside Type::"...". Resources and intents are only tested when the scope lists
 * some, while the deadline is always tested. Model turns skip only the tool test.
 */
#include "core/subagent_attenuation/call_check.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/models/type_prefix.hpp"
#include "core/subagent_attenuation/debug_quote.hpp"
#include "core/subagent_attenuation/violation_builder.hpp"

namespace hm::subagent {
namespace {

constexpr std::string_view kActionPrefix = "Action::\"";
constexpr std::string_view kQuotedIdMarker = "::\"";

// Model turns are not tool calls; they are bounded by the deadline alone.
bool is_model_turn(std::string_view resource) {
    // A resource without "::" has no type prefix, so it is never a model turn and
    // split_type_prefix only sees texts that carry one.
    if (resource.find("::") == std::string_view::npos) return false;
    const std::string_view type = split_type_prefix(resource);
    return type == "Conversation" || type == "Model";
}

template <typename Range>
bool holds(const Range& entries, std::string_view text) {
    return std::ranges::any_of(entries, [&](const auto& entry) { return std::string_view(entry) == text; });
}

bool tool_allowed(const GrantedScope& scope, std::string_view action, std::string_view resource) {
    const std::string_view name = action_name(action);
    const std::string_view id = resource_id(resource);
    return std::ranges::any_of(scope.allowed_tools, [&](const std::string& tool) {
        // Example: action Action::"read" with resource File::"a.txt" passes when allowed_tools
        // holds Action::"read", read, File::"a.txt" or a.txt.
        return tool == action || tool == name || tool == resource || tool == id;
    });
}

bool resource_allowed(const GrantedScope& scope, std::string_view resource) {
    // Plain text equality on the matcher: a matcher is not applied as a pattern here.
    return std::ranges::any_of(scope.allowed_resources,
                               [&](const ResourceMatcher& m) { return m.matcher == resource; });
}


}  // namespace

std::string_view action_name(std::string_view action) noexcept {
    // At least one byte past the prefix, so the closing quote is not the opening one.
    if (action.size() > kActionPrefix.size() && action.starts_with(kActionPrefix) && action.ends_with('"'))
        return action.substr(kActionPrefix.size(), action.size() - kActionPrefix.size() - 1);
    // Example: Action::"read" is 14 bytes, so substr(9, 14 - 9 - 1) gives read; Action::"" gives
    // an empty name.
    return action;
}

std::string_view resource_id(std::string_view resource) noexcept {
    // Only the first "::\"" counts, so A::"B::"c" gives B::"c.
    const std::size_t marker = resource.find(kQuotedIdMarker);
    if (marker == std::string_view::npos) return resource;
    const std::size_t start = marker + kQuotedIdMarker.size();
    // Example: File::"a.txt" has the marker at 4, so start is 7 and substr(7, 13 - 7 - 1) gives
    // a.txt; T::" alone gives the whole text back.
    if (start == resource.size() || !resource.ends_with('"')) return resource;
    return resource.substr(start, resource.size() - start - 1);
}

std::optional<ScopeViolation> validate_call_against_scope(const GrantedScope& scope, Instant now,
                                                          std::string_view action, std::string_view resource,
                                                          std::optional<std::string_view> objective,
                                                          std::optional<std::string_view> category) {
    ViolationBuilder findings;

    // A model turn still goes through the resource, intent and deadline tests below.
    if (!is_model_turn(resource) && !tool_allowed(scope, action, resource)) {
        findings.add(ScopeDimension::AllowedTools,
                     "action " + std::string(action) + " not in granted.allowed_tools");
    }

    // An empty allowed_resources sets no resource limit, unlike an empty allowed_tools, which
    // refuses every tool call.
    if (!scope.allowed_resources.empty() && !resource_allowed(scope, resource)) {
        findings.add(ScopeDimension::AllowedResources,
                     "resource " + std::string(resource) + " not in granted.allowed_resources");
    }

    // A call naming neither objective nor category skips this test, and naming one listed intent
    // is enough.
    if (!scope.allowed_intents.empty() && (objective || category)) {
        const bool listed = (objective && holds(scope.allowed_intents, *objective)) ||
                            (category && holds(scope.allowed_intents, *category));
        if (!listed) {
            // Example: intent (objective=Some("x"), category=None) not in granted.allowed_intents.
            std::string message = "intent (objective=";
            append_debug_optional(objective, message);
            message.append(", category=");
            append_debug_optional(category, message);
            message.append(") not in granted.allowed_intents");
            findings.add(ScopeDimension::AllowedIntents, message);
        }
    }

    // Only a later instant expires the scope: a call at exactly the deadline passes.
    if (!scope.deadline) {
        findings.add(ScopeDimension::TimeBudget, "granted scope missing canonical deadline");
    } else if (now > *scope.deadline) {
        findings.add(ScopeDimension::TimeBudget, "granted deadline " + json::to_utc_display(*scope.deadline) +
                                                     " expired (now = " + json::to_utc_display(now) + ")");
    }

    return std::move(findings).build();
}

}  // namespace hm::subagent
