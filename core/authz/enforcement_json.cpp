/*
 * Renders an EnforcementOutcome, and also a quarantine record, as JSON for the response.
 * enforcement_json builds one object: a hard effect, a gate, a downgrade and a refusal each write
 * the top-level "effect", "class", "severity", "policy_id" and "reason" members. Escalations,
 * observations and attenuations each get their own array. A refusal that comes with a hard effect
 * is nested under "downgrade_refused", so the hard effect's members stay in place. An empty
 * outcome gives an empty object.
 */
#include "core/authz/enforcement_json.hpp"

#include <cmath>

namespace hm::authz {
namespace {

using policy::EnforcementEffect;

json::Value effect_text(EnforcementEffect effect) { return policy::effect_name(effect); }

// The effect's severity, written as an unsigned JSON number.
json::Value severity(EnforcementEffect effect) { return static_cast<std::uint64_t>(effect_severity(effect)); }

// JSON has no NaN or infinity, so such values become null; for example, a NaN anomaly score is
// written as null.
json::Value number_or_null(double value) { return std::isfinite(value) ? json::Value(value) : json::Value(); }

void write_hard(json::Object& out, const HardEffectOutcome& hard) {
    out.set("effect", effect_text(hard.effect));
    out.set("severity", severity(hard.effect));
    // The hard effect's code, not a sentence, fills "reason".
    out.set("reason", hard.code);
    out.set("lift_required", hard.lift_required);
    out.set("policy_id", hard.policy_id);
    // The sever members appear only when there is a sever report, and its root handle and failure
    // only when they are set.
    if (!hard.sever) return;
    const SeverReport& sever = *hard.sever;
    out.set("severed", sever.severed);
    out.set("descendants_severed", sever.descendants_severed);
    if (sever.root_run_handle_id) out.set("root_run_handle_id", sever.root_run_handle_id->to_string());
    if (sever.failure) out.set("sever_failure", *sever.failure);
}

void write_escalations(json::Object& out, const std::vector<EffectNote>& escalations) {
    json::Array side_effects;
    side_effects.reserve(escalations.size());
    // Each escalation is written twice: here with class "side_effect", and in "escalations" with
    // just its policy id and reason.
    for (const EffectNote& note : escalations) {
        json::Object entry;
        entry.append_unique("effect", effect_text(EnforcementEffect::Escalate));
        entry.append_unique("class", "side_effect");
        entry.append_unique("policy_id", note.policy_id);
        entry.append_unique("reason", note.reason);
        side_effects.emplace_back(std::move(entry));
    }
    out.set("side_effects", std::move(side_effects));
    // policy_reasons_json keeps only escalate notes, which every note recorded as an escalation
    // already is.
    out.set("escalations", policy_reasons_json(escalations));
}

// The members a gate, a downgrade and a refusal share.
void write_decided(json::Object& out, EnforcementEffect effect, std::string_view class_name,
                   const std::string& policy_id, std::string_view reason) {
    out.set("effect", effect_text(effect));
    out.set("class", class_name);
    out.set("severity", severity(effect));
    out.set("policy_id", policy_id);
    out.set("reason", reason);
}

json::Array observations_json(const std::vector<EffectNote>& observations) {
    json::Array out;
    out.reserve(observations.size());
    // The effect comes from the note, and every entry is classed "allow_downgrade" whether or not
    // a downgrade followed.
    for (const EffectNote& note : observations) {
        json::Object entry;
        entry.append_unique("effect", effect_text(note.effect));
        entry.append_unique("class", "allow_downgrade");
        entry.append_unique("policy_id", note.policy_id);
        entry.append_unique("reason", note.reason);
        out.emplace_back(std::move(entry));
    }
    return out;
}

json::Array attenuations_json(const std::vector<AttenuationOutcome>& attenuations) {
    json::Array out;
    out.reserve(attenuations.size());
    // Attenuations that did not narrow are listed too, with "narrowed" set to false.
    for (const AttenuationOutcome& outcome : attenuations) {
        json::Object entry;
        entry.append_unique("effect", effect_text(EnforcementEffect::Attenuate));
        entry.append_unique("class", "allow_downgrade");
        entry.append_unique("policy_id", outcome.policy_id);
        entry.append_unique("reason", outcome.reason);
        entry.append_unique("narrowed", outcome.narrowed);
        entry.append_unique("descendants_affected", outcome.descendants_affected);
        out.emplace_back(std::move(entry));
    }
    return out;
}

json::Object feature_json(const ContributingFeature& feature) {
    json::Object out;
    out.append_unique("name", feature.name);
    out.append_unique("value", feature.value);
    out.append_unique("baseline_median", feature.baseline_median);
    out.append_unique("baseline_p95", feature.baseline_p95);
    out.append_unique("contribution", feature.contribution);
    return out;
}

}  // namespace

json::Array policy_reasons_json(const std::vector<EffectNote>& notes) {
    json::Array out;
    for (const EffectNote& note : notes) {
        // Only escalation notes are kept and the others are skipped, so the array can be shorter
        // than the input and is not reserved.
        if (note.effect != EnforcementEffect::Escalate) continue;
        json::Object entry;
        entry.append_unique("policy_id", note.policy_id);
        entry.append_unique("reason", note.reason);
        out.emplace_back(std::move(entry));
    }
    return out;
}

json::Object enforcement_json(const EnforcementOutcome& outcome) {
    json::Object out;
    // apply_enforcement_effects returns before a gate once it has a hard effect, and before a
    // downgrade once it has a gate, so at most one of these three is present.
    if (outcome.hard) write_hard(out, *outcome.hard);
    if (!outcome.escalations.empty()) write_escalations(out, outcome.escalations);
    if (const auto& gate = outcome.gate)
        write_decided(out, EnforcementEffect::RequireApproval, "gate", gate->policy_id, gate->reason);
    if (const auto& downgrade = outcome.allow_downgrade)
        write_decided(out, downgrade->effect, "allow_downgrade", downgrade->policy_id, downgrade->reason);
    if (const auto& refused = outcome.downgrade_refused) {
        if (outcome.hard) {
            // The hard effect decided: it keeps the object's effect, severity,
            // reason and policy id, and the refusal is told beside it.
            json::Object refusal;
            refusal.append_unique("effect", effect_text(refused->effect));
            refusal.append_unique("policy_id", refused->policy_id);
            refusal.append_unique("reason", refused->code);
            refusal.append_unique("detail", refused->detail);
            out.set("downgrade_refused", std::move(refusal));
        } else {
            // Without a hard effect, the refusal itself takes the top-level members, with "reason"
            // holding its code and "detail" beside them.
            write_decided(out, refused->effect, "downgrade_refused", refused->policy_id, refused->code);
            out.set("detail", refused->detail);
        }
    }
    if (!outcome.observations.empty()) out.set("observations", observations_json(outcome.observations));
    if (!outcome.attenuations.empty()) out.set("attenuations", attenuations_json(outcome.attenuations));
    return out;
}

json::Object quarantine_json(const QuarantineRecord& record) {
    json::Object out;
    out.append_unique("reason", record.reason);
    // The score is null when it is not finite, and the features keep the record's order.
    out.append_unique("anomaly_score", number_or_null(record.anomaly_score));
    json::Array features;
    features.reserve(record.contributing_features.size());
    for (const ContributingFeature& feature : record.contributing_features) features.emplace_back(feature_json(feature));
    out.append_unique("contributing_features", std::move(features));
    // Null when no model version is recorded.
    out.append_unique("model_version", record.model_version ? json::Value(record.model_version->to_string())
                                                            : json::Value());
    out.append_unique("policy_id", record.policy_id);
    return out;
}

}  // namespace hm::authz
