/*
 * Narrows the caller's sub-agent run when an attenuate policy determined a Deny. apply_attenuate
 * reads the run-handle id from the request context and the caller's UUID from its agent principal
 * once. It then makes one outcome per Deny-determining attenuate policy, refusing early when the
 * target, registry, handle id or caller is missing. narrow checks that the handle is live and
 * owned by the caller, then reads it a second time before writing. It cuts the tools, checks that
 * the cut is a strict subset that removes something, writes it, re-narrows descendants and
 * publishes a governance event when a governance agent exists.
 */
#include "core/authz/attenuate_effect.hpp"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "core/authz/deny_determining.hpp"
#include "core/authz/governance_events.hpp"
#include "core/authz/principal.hpp"
#include "core/authz/run_handle_id.hpp"
#include "core/subagent_attenuation/narrowing.hpp"

namespace hm::authz {
namespace {

// Refusal reasons carried in AttenuationOutcome.reason; kAttenuateNoTarget and
// kAttenuateNoRunHandle come from the header.
constexpr std::string_view kNotOwner = "attenuate principal does not own the presented run handle";
constexpr std::string_view kNotLive = "attenuate target run handle missing or invalidated";
constexpr std::string_view kDisappeared = "attenuate target run handle disappeared";
constexpr std::string_view kNotWithin = "attenuate narrowed scope would not be a strict subset";
constexpr std::string_view kRemovesNothing = "attenuate narrowed scope removes no authority (not a strict subset)";

// A refusal reports zero affected descendants and false in the field that narrow sets true once it
// has written a scope.
AttenuationOutcome refused(std::string_view policy_id, std::string_view reason) {
    return AttenuationOutcome{std::string(policy_id), std::string(reason), 0, false};
}

// Counts distinct texts, so duplicates count once: {"read","read","write"} gives 2. The set holds
// views into `items`, which outlive it here.
template <typename Range>
std::size_t distinct(const Range& items) {
    std::set<std::string_view> seen;
    for (const auto& item : items) seen.insert(std::string_view(item));
    return seen.size();
}

// The same count for resource matchers, keyed by matcher text only.
std::size_t distinct_matchers(const std::vector<ResourceMatcher>& matchers) {
    std::set<std::string_view> seen;
    for (const ResourceMatcher& m : matchers) seen.insert(m.matcher);
    return seen.size();
}

// Whether `narrowed` takes no authority away from `current`.
bool removes_nothing(const subagent::GrantedScope& narrowed, const subagent::GrantedScope& current) {
    // Compares counts, not contents; it is meaningful only after scope_within has shown the
    // subset. narrowed_scope copies resources, intents, depth and time budget unchanged, so in
    // this file only the tool count decides. For example, current {read, write} cut to {read}
    // gives 1 >= 2, which is false, so authority is removed.
    return distinct(narrowed.allowed_tools) >= distinct(current.allowed_tools) &&
           distinct_matchers(narrowed.allowed_resources) >= distinct_matchers(current.allowed_resources) &&
           distinct(narrowed.allowed_intents) >= distinct(current.allowed_intents) &&
           narrowed.max_depth >= current.max_depth && narrowed.time_budget_seconds >= current.time_budget_seconds;
}

// The handle's scope with its tools cut as the policy asks.
subagent::GrantedScope narrowed_scope(const subagent::GrantedScope& current, const policy::Attenuation& attenuation) {
    // Starts from a full copy and rebuilds only the tools, in their current order; a tool named by
    // the cut but absent from the scope is never added.
    subagent::GrantedScope out = current;
    out.allowed_tools.clear();
    for (const std::string& tool : current.allowed_tools) {
        // With policy::AllowTools only the listed tools stay, and with the other alternative the
        // listed ones are dropped. For current {read, write, exec} and a cut of {read, exec}:
        // AllowTools keeps {read, exec}, and the other keeps {write}.
        const bool keep = std::visit(
            [&](const auto& cut) {
                const bool listed = std::find(cut.tools.begin(), cut.tools.end(), tool) != cut.tools.end();
                return std::is_same_v<std::decay_t<decltype(cut)>, policy::AllowTools> ? listed : !listed;
            },
            attenuation);
        if (keep) out.allowed_tools.push_back(tool);
    }
    return out;
}

// Bundles the registry and ids narrow needs; apply_attenuate builds it only once all three are
// known.
struct Target {
    subagent::RunHandleRegistry& registry;
    Uuid handle_id;
    Uuid caller;
};

AttenuationOutcome narrow(const EnforcementStep& step, const Target& target, const PolicyResult& result) {
    const std::string policy_id(result.policy_id());
    const subagent::RunHandleLookup lookup = target.registry.lookup_handle(target.handle_id);
    const subagent::RunHandle* handle = lookup.live();
    // A handle that is missing or not live refuses with kNotLive.
    if (handle == nullptr) return refused(policy_id, kNotLive);
    if (handle->agent_id != target.caller) return refused(policy_id, kNotOwner);

    // Read again just before writing, so the check is against the scope the
    // handle holds now (an earlier policy of this request may have narrowed it).
    const subagent::RunHandleLookup again = target.registry.lookup_handle(target.handle_id);
    const subagent::RunHandle* current = again.live();
    if (current == nullptr) return refused(policy_id, kDisappeared);
    if (current->agent_id != target.caller) return refused(policy_id, kNotOwner);
    // The cut is applied to the re-read scope, so successive policies in one request compound.
    const subagent::GrantedScope scope = narrowed_scope(current->granted_scope, *result.attenuation());
    if (!subagent::scope_within(scope, current->granted_scope)) return refused(policy_id, kNotWithin);
    if (removes_nothing(scope, current->granted_scope)) return refused(policy_id, kRemovesNothing);

    // The handle is written before its descendants are re-narrowed against the new scope.
    subagent::narrow_handle_scope(target.registry, target.handle_id, scope);
    // The visited set is seeded with the narrowed handle's own id.
    std::unordered_set<Uuid> visited{target.handle_id};
    const std::uint64_t affected = subagent::renarrow_descendants(target.registry, target.handle_id, scope, visited);
    AttenuationOutcome out{policy_id,
                           "Run scope narrowed by policy " + policy_id + " (enforcement_effect=attenuate); " +
                               std::to_string(affected) + " descendant handle(s) re-narrowed/invalidated",
                           affected, true};
    // The outcome is returned whether or not an event could be published.
    if (const auto agent = governance_agent(step)) {
        lineage::GovernanceScopeAttenuated payload;
        payload.policy_id = policy_id;
        payload.run_handle_id = target.handle_id.to_string();
        payload.narrowed_tools = scope.allowed_tools;
        payload.reason = out.reason;
        publish_governance_event(step, *agent, std::move(payload), policy::EnforcementEffect::Attenuate);
    }
    return out;
}

}  // namespace

// Checks run in this order for each policy: no attenuation target, then no registry or no handle
// id, then no parseable caller; only when all pass does narrow run.
std::vector<AttenuationOutcome> apply_attenuate(const EnforcementStep& step, const std::vector<PolicyResult>& results) {
    const std::optional<Uuid> handle_id = caller_run_handle_id(step.request.context);
    std::optional<Uuid> caller;
    // The caller is known only for an agent principal whose id parses as a UUID; any other
    // principal refuses as not-owner.
    if (const auto id = parse_agent_principal(step.request.principal)) {
        if (auto uuid = Uuid::parse(*id)) caller = *uuid;
    }
    std::vector<AttenuationOutcome> out;
    for (const PolicyResult* result : deny_determining_with(results, policy::EnforcementEffect::Attenuate)) {
        if (!result->attenuation()) {
            out.push_back(refused(result->policy_id(), kAttenuateNoTarget));
        } else if (step.run_handles == nullptr || !handle_id) {
            out.push_back(refused(result->policy_id(), kAttenuateNoRunHandle));
        } else if (!caller) {
            out.push_back(refused(result->policy_id(), kNotOwner));
        } else {
            out.push_back(narrow(step, {*step.run_handles, *handle_id, *caller}, *result));
        }
    }
    return out;
}

}  // namespace hm::authz
