#include "core/authz/hard_effects.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/authz/governance_events.hpp"
#include "core/authz/run_handle_id.hpp"
#include "core/subagent_attenuation/severing.hpp"

namespace hm::authz {
namespace {

using policy::EnforcementEffect;

// The score as written in messages: three decimal places.
std::string score_text(double score) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%.3f", score);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

HardEffectOutcome terminate(std::string policy_id) {
    HardEffectOutcome out;
    out.message = "Execution terminated by policy " + policy_id;
    out.policy_id = std::move(policy_id);
    out.decision = "Terminate";
    out.code = "policy_terminate";
    out.effect = EnforcementEffect::Terminate;
    return out;
}

// A revoke is carried out by whoever consumes the revoke-request event. When
// the principal names no agent of a known tenant there is no one to address
// it to: nothing is revoked, so nothing may be reported as revoked or as
// needing a lift.
HardEffectOutcome revoke(const EnforcementStep& step, std::string policy_id) {
    HardEffectOutcome out;
    out.decision = "Revoke";
    out.code = "revoke";
    out.effect = EnforcementEffect::Revoke;
    if (const auto agent = governance_agent(step)) {
        out.message = "Agent trust revoked by policy " + policy_id + " (enforcement_effect=revoke)";
        out.lift_required = true;
        publish_governance_event(
            step, *agent, governance_notice<lineage::AgentTrustRevokeRequested>(*agent, policy_id, out.message),
            EnforcementEffect::Revoke);
    } else {
        out.message = "Agent trust revoke by policy " + policy_id +
                      " (enforcement_effect=revoke) NOT requested: the principal resolves to no agent of a known "
                      "tenant \u2014 run denied, but the agent is NOT revoked and there is nothing for an operator "
                      "to lift";
        out.lift_required = false;
    }
    out.policy_id = std::move(policy_id);
    return out;
}

// Severs the run named by the caller's context and every run below it.
SeverReport sever_run_tree(subagent::RunHandleRegistry* registry, const json::Value& caller_context) {
    SeverReport report;
    const std::optional<Uuid> root = caller_run_handle_id(caller_context);
    if (registry == nullptr) {
        report.root_run_handle_id = root;
        report.failure = sever_failure::kNoRunHandleStore;
        return report;
    }
    if (!root) {
        report.failure = sever_failure::kNoRunHandleId;
        return report;
    }
    report.root_run_handle_id = root;
    const subagent::SeverOutcome outcome = subagent::sever_handle_subtree(*registry, *root);
    if (const auto* severed = outcome.severed()) {
        report.severed = true;
        report.descendants_severed = severed->count;
    } else if (std::holds_alternative<subagent::SeverOutcome::NotFound>(outcome.result)) {
        report.failure = sever_failure::kRunHandleNotFound;
    } else {
        report.failure = sever_failure::kInvalidationLogWriteFailed;
    }
    return report;
}

std::string sever_message(const std::string& policy_id, const SeverReport& report) {
    if (report.severed) {
        return "Sub-agent spawn tree severed by policy " + policy_id + " (" +
               std::to_string(report.descendants_severed) + " descendant handle(s) invalidated)";
    }
    return "Sub-agent spawn tree sever requested by policy " + policy_id + " but NOT performed server-side (" +
           std::string(report.failure.value_or("unknown")) + "); run denied and kill signal issued";
}

lineage::GovernanceSubtreeSevered severed_payload(const AgentUuids& agent, const std::string& policy_id,
                                                  const SeverReport& report, const std::string& message) {
    lineage::GovernanceSubtreeSevered payload;
    payload.tenant_id = agent.tenant.to_string();
    payload.agent_id = agent.agent.to_string();
    payload.policy_id = policy_id;
    if (report.root_run_handle_id) payload.root_run_handle_id = report.root_run_handle_id->to_string();
    payload.severed = report.severed;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    payload.descendants_severed = static_cast<std::uint32_t>(std::min(report.descendants_severed, kMax));
    if (report.failure) payload.failure = std::string(*report.failure);
    payload.reason = message;
    return payload;
}

HardEffectOutcome sever_subtree(const EnforcementStep& step, std::string policy_id) {
    SeverReport report = sever_run_tree(step.run_handles, step.request.context);
    const auto agent = governance_agent(step);
    HardEffectOutcome out;
    out.message = sever_message(policy_id, report);
    if (agent)
        publish_governance_event(step, *agent, severed_payload(*agent, policy_id, report, out.message),
                                 EnforcementEffect::SeverSubtree);
    out.policy_id = std::move(policy_id);
    out.decision = "SeverSubtree";
    out.sever = report;
    out.code = "sever_subtree";
    out.effect = EnforcementEffect::SeverSubtree;
    return out;
}

// The quarantine that holds an agent out of later runs is the mark in the
// anomaly cache. This engine has none, so no mark is written, and the answer
// says so instead of reporting a quarantine an operator would have to lift.
HardEffectOutcome quarantine(const EnforcementStep& step, std::string policy_id) {
    // Asked as a cache would ask it, so the agent cache learns the agent alike.
    (void)governance_agent(step);
    QuarantineRecord record;
    record.reason = "Quarantine forbid policy " + policy_id + " fired";
    record.policy_id = policy_id;
    HardEffectOutcome out;
    out.message = "Agent quarantined by policy " + policy_id + " (anomaly_score=" + score_text(record.anomaly_score) +
                  ") \u2014 run ended, but the DURABLE quarantine mark FAILED: the agent is NOT bagged and there is "
                  "nothing for an operator to lift";
    out.lift_required = false;
    out.policy_id = std::move(policy_id);
    out.decision = "Quarantine";
    out.quarantine = std::move(record);
    out.code = "quarantine";
    out.effect = EnforcementEffect::Quarantine;
    return out;
}

}  // namespace

HardEffectOutcome apply_hard_effect(const EnforcementStep& step, std::string policy_id,
                                    EnforcementEffect effect) {
    switch (effect) {
        case EnforcementEffect::Revoke: return revoke(step, std::move(policy_id));
        case EnforcementEffect::SeverSubtree: return sever_subtree(step, std::move(policy_id));
        case EnforcementEffect::Quarantine: return quarantine(step, std::move(policy_id));
        case EnforcementEffect::Terminate:
        default: return terminate(std::move(policy_id));
    }
}

}  // namespace hm::authz
