/*
 * Builds the authorization service and runs its two operations. add_policy checks the policy
 * texts, then loads the policy through the Cedar engine, which calls back to write the store.
 * authorize takes one policy snapshot and runs a fixed road: request checks, then early denials
 * (governance state, run handle, agent resolution, delegation chain), then intent validation and
 * its approval check. It then enriches the context and evaluates Cedar, applies enforcement
 * effects on Deny, and may open an approval gate. Last it settles the final decision, emits the
 * decision event and assembles the response. A refused request returns an error; every denial
 * comes back as a response.
 */
#include "core/authz/authz_service.hpp"

#include "core/authz/approval_gate.hpp"
#include "core/authz/approval_step.hpp"
#include "core/authz/context_enrichment.hpp"
#include "core/authz/decision_events.hpp"
#include "core/authz/deny_response.hpp"
#include "core/authz/enforcement_effects.hpp"
#include "core/authz/final_decision.hpp"
#include "core/authz/identifiers.hpp"
#include "core/authz/monitor_downgrade.hpp"
#include "core/authz/policy_evaluation.hpp"
#include "core/authz/principal_attributes.hpp"
#include "core/authz/request_checks.hpp"
#include "core/authz/response_details.hpp"
#include "core/authz/run_handle_checks.hpp"
#include "core/authz/text_checks.hpp"

namespace hm::authz {

// A failure to create the Cedar engine is passed through unchanged and no service is made.
Result<std::shared_ptr<AuthzService>> build_engine(ServiceParts parts) {
    auto cedar = policy::CedarEngine::create();
    if (!cedar) return std::unexpected(std::move(cedar.error()));
    return std::make_shared<AuthzService>(std::move(*cedar), std::move(parts));
}

AuthzService::AuthzService(std::shared_ptr<policy::CedarEngine> cedar, ServiceParts parts)
    : cedar_(std::move(cedar)),
      storage_(std::move(parts.storage)),
      publisher_(std::move(parts.publisher)),
      approval_requests_(std::move(parts.approval_requests)),
      run_handles_(std::move(parts.run_handles)) {}

// A policy that fails the text checks never reaches the engine or the store.
Result<void> AuthzService::add_policy(const Policy& policy) {
    if (auto texts = check_policy_texts(policy); !texts) return texts;
    // The store is written inside the engine's load, once every check has
    // passed: a policy the store refuses is never seen by any request, and
    // the store's refusal is what the caller hears.
    return cedar_->add_policy(policy, [&]() -> Result<void> {
        auto stored = storage_.policy_store->create_policy(policy);
        if (!stored) return std::unexpected(std::move(stored.error()));
        return {};
    });
}

// `start` is passed to every early denial and to evaluation, so each response is timed from entry.
Result<AuthorizationResponse> AuthzService::authorize(const AuthorizationRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    if (auto checked = check_request(request); !checked) return std::unexpected(std::move(checked.error()));
    // Every step of this request reads these policies, whatever loads meanwhile.
    auto snapshot = cedar_->snapshot();
    if (!snapshot) return std::unexpected(std::move(snapshot.error()));
    // Held as a shared pointer so the same snapshot can later be tied to the results in
    // EvaluatedPolicies.
    const std::shared_ptr<const policy::PolicySnapshot> loaded = std::move(*snapshot);
    const policy::PolicyView policies{*cedar_, *loaded};
    lineage::LineagePublisher& publisher = *publisher_;
    const AgentDirectory agent_directory{*storage_.agent_store, *agents_};

    // run_handles_ may be null, since build_engine's default parts have no registry; each
    // run-handle step takes the raw pointer.
    if (!governance_state_available(run_handles_.get(), request))
        return early_deny(publisher, request, start,
                          {"Authorization denied: the agent's governance state could not be established",
                           "not_trusted", "agent_governance_state_unavailable"});
    // check_run_handle yields a refusal only when the run handle must stop the request; otherwise
    // the road goes on.
    if (auto refusal = check_run_handle({run_handles_.get(), publisher}, request))
        return run_handle_deny(publisher, request, start, *refusal);

    // A resolution error is itself the deny text handed to early_deny.
    auto agent = resolve_agent_principal(agent_directory, request, allow_unregistered_agents_);
    if (!agent) return early_deny(publisher, request, start, agent.error());
    if (!delegation_chain_trusted(run_handles_.get(), agent_directory, allow_unregistered_agents_, request))
        return early_deny(publisher, request, start,
                          {"Delegated authority withdrawn: an agent in this run's delegation chain is not trusted",
                           "not_trusted", "delegation_chain_not_trusted"});
    // The anomaly key is looked up only with an anomaly cache, which this
    // service does not have: no key, and nothing to refuse.

    std::optional<IntentValidationResult> intent_validation;
    // Intent validation runs only when the request declares an intent, so everything downstream
    // sees an empty optional otherwise.
    if (request.intent) {
        intent_validation =
            intent_validator_.validate(*request.intent, request.action, request.resource, Instant::now());
    }
    if (intent_validation && intent_validation->requires_approval) {
        // Three results: an error aborts the call, a response is returned as the answer, and an
        // empty optional lets the request go on to evaluation.
        auto approval_deny = check_approval(*approval_requests_, publisher, request, start, *intent_validation);
        if (!approval_deny) return std::unexpected(std::move(approval_deny.error()));
        if (*approval_deny) return std::move(**approval_deny);
    }

    // Fails only through request_execution_id; the id is then shared by the context, the final
    // event and the response.
    auto execution_id = request_execution_id(request);
    if (!execution_id) return std::unexpected(std::move(execution_id.error()));
    json::Object goal = goal_context({*storage_.session_store, *storage_.goal_store, *goals_}, request, false);
    json::Value context = enrich_context({request, *execution_id, *agent, intent_validation, std::move(goal),
                                                run_scope_context(run_handles_.get(), request.context)});
    const json::Value principal_attributes =
        build_principal_attributes({*storage_.user_store, user_cache_}, request, context, *agent);

    // Evaluation reads the same snapshot as the enforcement view, so a policy loaded meanwhile
    // cannot change one decision halfway.
    auto evaluation = evaluate_policies(*cedar_, *loaded, {request, context, principal_attributes, start});
    if (!evaluation) return std::unexpected(std::move(evaluation.error()));
    // The Cedar decision is first combined with intent validation; enforcement effects then see
    // that combined decision.
    DecisionAndReason outcome = decide_after_intent(evaluation->cedar_decision, intent_validation);

    EnforcementOutcome enforcement;
    // Effects run only for a Deny; on Allow `enforcement` stays default, so no gate opens and no
    // downgrade applies.
    if (outcome.decision == Decision::Deny) {
        const std::optional<std::string> failed_intent = intent_failure(intent_validation);
        enforcement = apply_enforcement_effects({publisher, run_handles_.get(), agent_directory, policies, request, context,
                                                 principal_attributes, *execution_id},
                                                {evaluation->results, failed_intent});
    }
    std::optional<std::string> approval_request_id;
    // An approval id is made only when an effect asked for a gate, and it ends up in the response
    // details.
    if (enforcement.gate) {
        auto opened = open_approval_gate(*approval_requests_, request, *enforcement.gate);
        if (!opened) return std::unexpected(std::move(opened.error()));
        approval_request_id = std::move(*opened);
    }
    outcome = final_decision(std::move(outcome), enforcement);
    // Granting permits are attached only when an effect allowed a downgrade and the final decision
    // really is Allow.
    if (enforcement.allow_downgrade && outcome.decision == Decision::Allow)
        attach_granting_permits(*loaded, enforcement.granting_permits, evaluation->results);

    const std::optional<policy::Obligations> merged = response_obligations(outcome.decision, evaluation->results);

    AuthorizationResponse response;
    response.decision = std::string(outcome.text());
    response.reason = std::move(outcome.reason);
    // This can fail after the decision is settled; the call then returns an error and no final
    // decision event is emitted.
    auto request_id = response_request_id(request);
    if (!request_id) return std::unexpected(std::move(request_id.error()));
    response.request_id = std::move(*request_id);
    response.timestamp = Instant::now();
    response.intent_validation = intent_validation;
    response.execution_id = std::move(*execution_id);
    emit_final_decision_event(publisher, request,
                              {*response.execution_id, response.decision, response.reason, *evaluation, context,
                               intent_validation});
    // The results move into the answer, which writes them when it is written;
    // the enriched context moves into the details, its last reader.
    auto evaluated = std::make_shared<const EvaluatedPolicies>(loaded, std::move(*evaluation));
    response.details = policy_step_details(
        {request, std::move(context), std::move(evaluated), merged, enforcement, approval_request_id});
    return response;
}

}  // namespace hm::authz
