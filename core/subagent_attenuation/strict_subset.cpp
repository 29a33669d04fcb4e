/*
 * Decides whether a child's requested scope fits inside the parent's granted scope and, if it
 * does, builds the child's granted scope. run_subset_checks first compares tools, resources,
 * intents, depth and time budget. It collects every failure into one ViolationBuilder, so a
 * refusal names all failed dimensions at once. Only when those checks pass is the budget clamped
 * and the child deadline bounded by the parent's. The resulting child is then run through the
 * non-warning entries of kScopeDiagnostics, and the first one that fires refuses it.
 */
#include "core/subagent_attenuation/strict_subset.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/models/text_hash.hpp"
#include "core/subagent_attenuation/debug_quote.hpp"
#include "core/subagent_attenuation/instant_bounds.hpp"
#include "core/subagent_attenuation/scope_diagnostics.hpp"
#include "core/subagent_attenuation/violation_builder.hpp"

namespace hm::subagent {
namespace {

constexpr std::string_view kWildcard = "*";
// Caps how many missing entries a message quotes; the count at the start of the message still
// covers all of them.
constexpr std::size_t kMissingExamples = 3;
constexpr std::uint32_t kMaxU32 = std::numeric_limits<std::uint32_t>::max();

std::vector<std::string_view> texts_of(const std::vector<std::string>& entries) {
    return {entries.begin(), entries.end()};
}

std::vector<std::string_view> texts_of(const std::vector<ResourceMatcher>& matchers) {
    std::vector<std::string_view> texts;
    texts.reserve(matchers.size());
    for (const ResourceMatcher& m : matchers) texts.emplace_back(m.matcher);
    return texts;
}

// Requested entries the parent does not hold, in request order, a repeated
// entry counting each time. A parent entry "*" admits everything.
std::vector<std::string_view> missing_entries(const std::vector<std::string_view>& parent,
                                              const std::vector<std::string_view>& requested) {
    // Only a parent "*" acts as a wildcard; a requested "*" is an ordinary entry and is reported
    // missing whenever the parent lacks "*".
    if (std::ranges::find(parent, kWildcard) != parent.end()) return {};
    const std::unordered_set<std::string_view, TextHash> held(parent.begin(), parent.end());
    std::vector<std::string_view> missing;
    for (const std::string_view entry : requested)
        if (!held.contains(entry)) missing.push_back(entry);
    return missing;
}

// "{n} tool(s) not in parent.allowed_tools (e.g. [...])".
void check_list(ViolationBuilder& findings, ScopeDimension dimension, std::string_view noun, std::string_view field,
                const std::vector<std::string_view>& parent, const std::vector<std::string_view>& requested) {
    const std::vector<std::string_view> missing = missing_entries(parent, requested);
    if (missing.empty()) return;
    std::string message = std::to_string(missing.size());
    message.append(" ").append(noun).append("(s) not in parent.").append(field).append(" (e.g. ");
    // Example: 5 missing tools give "5 tool(s) not in parent.allowed_tools (e.g. " followed by the
    // first three in request order and ")".
    const std::size_t shown = std::min(missing.size(), kMissingExamples);
    append_debug_list(std::span(missing.data(), shown), message);
    message.push_back(')');
    findings.add(dimension, message);
}

ViolationBuilder run_subset_checks(const GrantedScope& parent, const RequestedScope& requested) {
    ViolationBuilder findings;
    check_list(findings, ScopeDimension::AllowedTools, "tool", "allowed_tools", texts_of(parent.allowed_tools),
               texts_of(requested.allowed_tools));
    check_list(findings, ScopeDimension::AllowedResources, "resource", "allowed_resources",
               texts_of(parent.allowed_resources), texts_of(requested.allowed_resources));
    check_list(findings, ScopeDimension::AllowedIntents, "intent", "allowed_intents",
               texts_of(parent.allowed_intents), texts_of(requested.allowed_intents));

    // A parent at max_depth 0 may create no sub-agent at all, whatever the request.
    const std::uint32_t depth_limit = parent.max_depth == 0 ? 0 : parent.max_depth - 1;
    // The ternary above keeps 0 - 1 from wrapping to the largest uint32. Example: parent max_depth
    // 3 gives a limit of 2, so a request of 2 passes and 3 fails.
    if (parent.max_depth == 0 || requested.max_depth > depth_limit) {
        findings.add(ScopeDimension::MaxDepth, "max_depth " + std::to_string(requested.max_depth) +
                                                   " exceeds parent.max_depth - 1 = " + std::to_string(depth_limit));
    }
    // Equal budgets pass; only a larger request is refused, just as equal tool, resource and
    // intent lists pass the list checks.
    if (requested.time_budget_seconds > parent.time_budget_seconds) {
        findings.add(ScopeDimension::TimeBudget,
                     "time_budget_seconds " + std::to_string(requested.time_budget_seconds) +
                         " exceeds parent.time_budget_seconds " + std::to_string(parent.time_budget_seconds));
    }
    return findings;
}

// Every caller here leaves code unset, so these refusals carry no reason code, unlike the
// diagnostic refusals below.
ScopeViolation time_budget_violation(std::string reason, std::optional<ReasonCode> code = std::nullopt) {
    return ScopeViolation({ScopeDimension::TimeBudget}, std::move(reason), code);
}

}  // namespace

SubsetOutcome validate_strict_subset(std::string_view parent_handle_id, const GrantedScope& parent,
                                     std::string_view /*parent_tenant*/, std::string_view /*child_tenant*/,
                                     const RequestedScope& requested, std::uint64_t time_budget_threshold,
                                     Instant now) {
    // Any subset failure returns before the budget or deadline is computed, and the builder
    // attaches no reason code.
    if (std::optional<ScopeViolation> refused = run_subset_checks(parent, requested).build())
        return std::unexpected(std::move(*refused));

    // Clamping in 64 bits before the cast turns thresholds above the uint32 range, such as
    // kNoTimeBudgetCeiling, into kMaxU32 instead of truncating them. Example: request 600, parent
    // 900 and threshold 300 give a budget of 300.
    const auto threshold = static_cast<std::uint32_t>(std::min<std::uint64_t>(time_budget_threshold, kMaxU32));
    const std::uint32_t budget = std::min({requested.time_budget_seconds, parent.time_budget_seconds, threshold});

    // An empty result is refused as a time-budget violation; this is checked before the missing
    // parent deadline, so an overflow is the one reported.
    const std::optional<Instant> candidate = checked_add_seconds(now, budget);
    if (!candidate) return std::unexpected(time_budget_violation("resolved time budget overflows wall-clock arithmetic"));
    if (!parent.deadline) {
        return std::unexpected(
            time_budget_violation("parent RunHandle has no canonical deadline; cannot bound child deadline"));
    }

    // The requested lists and depth pass through unchanged because they already passed the subset
    // checks. The deadline is the earlier of the parent's and now plus budget: a parent deadline
    // of now+100s with a budget of 300 gives now+100s. depth saturates at kMaxU32 instead of
    // wrapping.
    GrantedScope child{
        .allowed_tools = requested.allowed_tools,
        .allowed_resources = requested.allowed_resources,
        .allowed_intents = requested.allowed_intents,
        .max_depth = requested.max_depth,
        .time_budget_seconds = budget,
        .deadline = std::min(*parent.deadline, *candidate),
        .parent_run_handle_id = std::string(parent_handle_id),
        .depth = parent.depth == kMaxU32 ? kMaxU32 : parent.depth + 1,
    };

    // Diagnostics see the resolved child together with the raw requested and parent budgets and
    // the unclamped 64-bit threshold.
    const DiagnosticInput input{child, now, requested.time_budget_seconds, parent.time_budget_seconds,
                                time_budget_threshold};
    for (const ScopeDiagnostic& diagnostic : kScopeDiagnostics) {
        // Warning diagnostics are skipped. The first error diagnostic that fires, in table order,
        // refuses with UnsatisfiableScope and ends the loop, unlike the subset checks, which
        // report every failure.
        if (diagnostic.is_warning || !diagnostic.fires(input)) continue;
        return std::unexpected(
            ScopeViolation({diagnostic.dimension}, diagnostic.describe(input), ReasonCode::UnsatisfiableScope));
    }
    return child;
}

}  // namespace hm::subagent
