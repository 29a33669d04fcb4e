/*
 * Decides what the policies behind a Deny do to it and gathers the answer into one
 * EnforcementOutcome. apply_enforcement_effects first publishes an event for each escalating or
 * observing policy. When an observe or attenuate policy could lift the Deny, it re-evaluates the
 * permits with the deciding forbids and the monitor-mode forbids set aside, and it narrows run
 * scopes unless that weighing refused. The result is then the first of these that holds: a hard
 * effect, an entry that keeps the Deny, an approval gate, a refusal, an attenuate downgrade, an
 * observe downgrade.
 */
#include "core/authz/enforcement_effects.hpp"

#include <utility>

#include "core/authz/attenuate_effect.hpp"
#include "core/authz/deny_determining.hpp"
#include "core/authz/governance_events.hpp"
#include "core/authz/hard_effects.hpp"
#include "core/policy/granting_permits.hpp"

namespace hm::authz {
namespace {

using policy::EnforcementEffect;

std::string escalation_message(const std::string& policy_id) {
    return "Agent action escalated to SOC/HITL by policy " + policy_id + " (enforcement_effect=escalate)";
}

std::string observation_message(const std::string& policy_id) {
    return "Agent action observed (monitor mode) by policy " + policy_id + " (enforcement_effect=observe)";
}

// Comma-separated: {"a", "b"} gives "a, b", and no texts give an empty string.
std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out.append(", ");
        out.append(text);
    }
    return out;
}

// One note per Deny-determining policy with `kind`; events go out in result
// order, the notes come back sorted by policy id.
template <typename Notice>
std::vector<EffectNote> record_notes(const EnforcementStep& step, const std::vector<PolicyResult>& results,
                                     EnforcementEffect kind, std::string (*message_for)(const std::string&)) {
    std::vector<EffectNote> notes;
    for (const PolicyResult& result : results) {
        if (!determines_deny(result) || result.enforcement_effect() != kind) continue;
        const std::string id(result.policy_id());
        std::string message = message_for(id);
        // An event needs an agent from governance_agent, but the note is kept even when there is
        // none.
        if (const auto agent = governance_agent(step))
            publish_governance_event(step, *agent, governance_notice<Notice>(*agent, id, message), kind);
        notes.push_back(EffectNote{id, std::move(message), kind});
    }
    // The sort is stable, so notes with the same policy id keep their result order.
    sort_by_policy_id(notes, [](const EffectNote& n) -> const std::string& { return n.policy_id; });
    return notes;
}

// A Deny-determining policy and its effect, none for a plain forbid.
struct EffectEntry {
    std::string_view policy_id;
    std::optional<EnforcementEffect> effect;
};

// Plain forbids are included with no effect, so that keeps_deny can see them.
std::vector<EffectEntry> effect_entries(const std::vector<PolicyResult>& results) {
    std::vector<EffectEntry> entries;
    for (const PolicyResult& result : results)
        if (determines_deny(result)) entries.push_back({result.policy_id(), result.enforcement_effect()});
    sort_by_policy_id(entries, [](const EffectEntry& e) { return e.policy_id; });
    return entries;
}

// The policy weighed for a downgrade and the effect it carries, observe or attenuate.
struct Candidate {
    std::string_view policy_id;
    EnforcementEffect effect;
};

// The observe or attenuate policy whose downgrade is weighed: the first
// attenuate one by policy id, else the first observe one.
std::optional<Candidate> downgrade_candidate(const std::vector<EffectEntry>& entries) {
    std::optional<Candidate> first;
    // Entries are sorted by id, so the attenuate returned here has the smallest id; with [a:
    // observe, b: attenuate] the candidate is b.
    for (const EffectEntry& entry : entries) {
        if (entry.effect == EnforcementEffect::Attenuate) return Candidate{entry.policy_id, *entry.effect};
        if (entry.effect == EnforcementEffect::Observe && !first) first = Candidate{entry.policy_id, *entry.effect};
    }
    return first;
}

// Packs the candidate with the refusal's code and detail for the outcome.
DowngradeRefusal refusal(const Candidate& candidate, std::string_view code, std::string detail) {
    return DowngradeRefusal{std::string(candidate.policy_id), std::move(detail), code, candidate.effect};
}

// Whether the candidate is the sole reason for the Deny: the intent passed,
// and without every policy behind the Deny some permit grants the request
// while no other forbid denies it. Fills the granting permits when it is.
std::optional<DowngradeRefusal> weigh_downgrade(const EnforcementStep& step, const EnforcementInput& input,
                                                const std::vector<EffectEntry>& entries, const Candidate& candidate,
                                                std::vector<std::string>& granting_permits) {
    const std::string id(candidate.policy_id);
    // Checked first: a failed intent refuses before any permit is evaluated.
    if (input.intent_failure) {
        return refusal(candidate, refusal_code::kIntentValidationFailed,
                       "the declared intent failed validation (" + *input.intent_failure + "), so policy " + id +
                           " is not the sole reason for the Deny; downgrade to Allow refused (fail-closed)");
    }
    // Set aside the policies that decided the Deny and every monitor-mode
    // (observe or attenuate) forbid; every other policy keeps its say, so a
    // forbid that cannot be evaluated still denies fail-closed.
    std::vector<std::string> set_aside;
    // Monitor-mode forbids are set aside whether or not they matched this request.
    for (const policy::LoadedPolicyPtr& loaded : step.policies.loaded.in_selection_order()) {
        const policy::PolicyAnalysis& analysis = loaded->analysis;
        if (analysis.is_forbid && (analysis.enforcement_effect == EnforcementEffect::Observe ||
                                   analysis.enforcement_effect == EnforcementEffect::Attenuate))
            set_aside.push_back(loaded->record.id);
    }
    // The deciding entries also include plain forbids and hard-effect policies, so those are left
    // out of the re-evaluation as well.
    for (const EffectEntry& entry : entries) set_aside.emplace_back(entry.policy_id);
    const AuthorizationRequest& request = step.request;
    auto answer = policy::evaluate_granting_permits(step.policies.engine, step.policies.loaded,
                                                    {request.principal, request.action, request.resource,
                                                     step.context, step.principal_attributes, set_aside});
    // If the re-evaluation itself fails, the downgrade is refused because the permits' obligations
    // could not be attached.
    if (!answer) {
        return refusal(candidate, refusal_code::kPermitsUndetermined,
                       "the permits that would have allowed could not be determined (" + answer.error().message() +
                           "), so their obligations cannot be attached; downgrade to Allow by policy " + id +
                           " refused (fail-closed)");
    }
    // A forbid that could not be evaluated counts as denying, so any such forbid refuses the
    // downgrade.
    if (!answer->still_denying.empty()) {
        return refusal(candidate, refusal_code::kForbidUndetermined,
                       "forbid " + joined(answer->still_denying) +
                           " could not be evaluated and still denies this request, so policy " + id +
                           " is not the sole reason for the Cedar Deny; downgrade to Allow refused (fail-closed)");
    }
    // If no permit grants the request, the monitor-mode policy is not the only thing blocking it.
    if (answer->permits.empty()) {
        return refusal(candidate, refusal_code::kNoGrantingPermit,
                       "no permit grants this request, so policy " + id +
                           " is not the sole reason for the Cedar Deny; downgrade to Allow refused (fail-closed)");
    }
    // Only this success path fills the granting permits.
    granting_permits = std::move(answer->permits);
    return std::nullopt;
}

bool is_failed_attenuation(const std::vector<AttenuationOutcome>& attenuations, std::string_view policy_id) {
    // A policy with no recorded outcome does not count as a failed attenuation.
    for (const AttenuationOutcome& outcome : attenuations)
        if (!outcome.narrowed && outcome.policy_id == policy_id) return true;
    return false;
}

// A plain forbid, a hard effect, an escalation or an attenuation that did not
// narrow keeps the Deny: no gate and no downgrade.
bool keeps_deny(const EffectEntry& entry, const std::vector<AttenuationOutcome>& attenuations) {
    if (!entry.effect) return true;
    switch (*entry.effect) {
        case EnforcementEffect::RequireApproval:
        case EnforcementEffect::Observe: return false;
        // An attenuate entry keeps the Deny only when its narrowing did not take; escalate and the
        // hard effects fall to the default.
        case EnforcementEffect::Attenuate: return is_failed_attenuation(attenuations, entry.policy_id);
        default: return true;
    }
}

// The most severe hard effect; the smaller policy id among equals.
const EffectEntry* chosen_hard_effect(const std::vector<EffectEntry>& entries) {
    const EffectEntry* chosen = nullptr;
    for (const EffectEntry& entry : entries) {
        if (!entry.effect || !is_hard_effect(*entry.effect)) continue;
        // The comparison is strict and the entries are sorted by id, which is how the smaller id
        // wins a tie.
        if (chosen == nullptr || effect_severity(*entry.effect) > effect_severity(*chosen->effect)) chosen = &entry;
    }
    return chosen;
}

const EffectEntry* first_with(const std::vector<EffectEntry>& entries, EnforcementEffect effect,
                              const std::vector<AttenuationOutcome>& attenuations) {
    // Policies whose attenuation did not narrow are passed over.
    for (const EffectEntry& entry : entries)
        if (entry.effect == effect && !is_failed_attenuation(attenuations, entry.policy_id)) return &entry;
    return nullptr;
}

}  // namespace

EnforcementOutcome apply_enforcement_effects(const EnforcementStep& step, const EnforcementInput& input) {
    EnforcementOutcome out;
    // Recorded before anything is decided, so escalation and observation events go out even when
    // the Deny stands.
    out.escalations = record_notes<lineage::GovernanceEscalationRaised>(step, input.results,
                                                                       EnforcementEffect::Escalate, escalation_message);
    out.observations = record_notes<lineage::GovernancePolicyObserved>(step, input.results,
                                                                       EnforcementEffect::Observe, observation_message);

    const std::vector<EffectEntry> entries = effect_entries(input.results);
    // Without a candidate there is no weighing and so no refusal.
    if (const auto candidate = downgrade_candidate(entries))
        out.downgrade_refused = weigh_downgrade(step, input, entries, *candidate, out.granting_permits);
    // Runs whenever the weighing refused nothing, including when there was no candidate at all.
    if (!out.downgrade_refused) out.attenuations = apply_attenuate(step, input.results);

    // A hard effect ends the step here; any refusal, attenuations and granting permits already in
    // the outcome stay there.
    if (const EffectEntry* hard = chosen_hard_effect(entries)) {
        out.hard = apply_hard_effect(step, std::string(hard->policy_id), *hard->effect);
        return out;
    }
    // One keeping entry is enough: with [x: escalate, y: observe] the Deny stands with no gate and
    // no downgrade. With no entries, the loop passes and neither a gate nor a downgrade is found.
    for (const EffectEntry& entry : entries)
        if (keeps_deny(entry, out.attenuations)) return out;

    // A gate takes precedence over both a refusal and a downgrade.
    if (const EffectEntry* gate = first_with(entries, EnforcementEffect::RequireApproval, out.attenuations)) {
        out.gate = ApprovalGate{std::string(gate->policy_id),
                                "Action gated for human approval by policy " + std::string(gate->policy_id) +
                                    " (enforcement_effect=require_approval)"};
        return out;
    }
    // A refused weighing blocks either kind of downgrade.
    if (out.downgrade_refused) return out;
    // An attenuate downgrade wins over an observe one, and both skip attenuations that failed to
    // narrow.
    if (const EffectEntry* narrowed = first_with(entries, EnforcementEffect::Attenuate, out.attenuations)) {
        out.allow_downgrade = AllowDowngrade{std::string(narrowed->policy_id),
                                             "Cedar Deny downgraded to Allow (run scope narrowed) by policy " +
                                                 std::string(narrowed->policy_id) + " (enforcement_effect=attenuate)",
                                             EnforcementEffect::Attenuate};
    } else if (const EffectEntry* observe = first_with(entries, EnforcementEffect::Observe, out.attenuations)) {
        out.allow_downgrade = AllowDowngrade{std::string(observe->policy_id),
                                             "Cedar Deny downgraded to Allow (monitor mode) by policy " +
                                                 std::string(observe->policy_id) + " (enforcement_effect=observe)",
                                             EnforcementEffect::Observe};
    }
    return out;
}

}  // namespace hm::authz
