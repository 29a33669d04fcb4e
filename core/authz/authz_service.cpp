#include "core/authz/authz_service.hpp"

#include "core/authz/approval_step.hpp"
#include "core/authz/context_enrichment.hpp"
#include "core/authz/decision_events.hpp"
#include "core/authz/deny_response.hpp"
#include "core/authz/identifiers.hpp"
#include "core/authz/policy_evaluation.hpp"
#include "core/authz/principal_attributes.hpp"
#include "core/authz/request_checks.hpp"
#include "core/authz/response_details.hpp"

namespace hm::authz {

Result<std::shared_ptr<AuthzService>> build_engine() {
    auto cedar = policy::CedarEngine::create();
    if (!cedar) return std::unexpected(std::move(cedar.error()));
    auto service = std::make_shared<AuthzService>();
    service->cedar = std::move(*cedar);
    service->storage = storage::make_in_memory_storage();
    service->unattributed_run_mode = unattributed_run_mode_from_env();
    service->started_at = std::chrono::steady_clock::now();
    service->run_ends_ready_grace = run_ends_ready_grace_from_env();
    service->allow_unregistered_agents = true;
    return service;
}

Result<void> AuthzService::add_policy(const Policy& policy) {
    if (auto loaded = cedar->add_policy(policy); !loaded) return loaded;
    if (auto stored = storage.policy_store->create_policy(policy); !stored) {
        // The store's refusal is what the caller hears; the rollback's own
        // outcome changes nothing about that.
        (void)cedar->remove_policy(policy.id);
        return std::unexpected(std::move(stored.error()));
    }
    return {};
}

Result<AuthorizationResponse> AuthzService::authorize(const AuthorizationRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    if (auto checked = check_request(request); !checked) return std::unexpected(std::move(checked.error()));

    auto agent = resolve_agent_principal({*storage.agent_store, *agents}, request, allow_unregistered_agents);
    if (!agent) return early_deny(*this, request, start, agent.error());

    std::optional<IntentValidationResult> intent_validation;
    if (request.intent) {
        intent_validation =
            intent_validator.validate(*request.intent, request.action, request.resource, Instant::now());
    }
    if (intent_validation && intent_validation->requires_approval) {
        auto approval_deny = check_approval(*this, request, start, *intent_validation);
        if (!approval_deny) return std::unexpected(std::move(approval_deny.error()));
        if (*approval_deny) return std::move(**approval_deny);
    }

    auto execution_id = request_execution_id(request);
    if (!execution_id) return std::unexpected(std::move(execution_id.error()));
    json::Object goal = goal_context({*storage.session_store, *storage.goal_store, *goals}, request, false);
    const json::Value context = enrich_context({request, *execution_id, *agent, intent_validation, std::move(goal)});
    const json::Value principal_attributes =
        build_principal_attributes({*storage.user_store, user_cache}, request, context, *agent);

    auto evaluation = evaluate_policies(*cedar, {request, context, principal_attributes, start});
    if (!evaluation) return std::unexpected(std::move(evaluation.error()));
    DecisionAndReason outcome = decide_after_intent(evaluation->cedar_decision, intent_validation);

    std::optional<policy::Obligations> merged;
    if (outcome.decision == "Allow") {
        policy::Obligations accumulated;
        for (const PolicyResult& result : evaluation->results)
            if (result.obligations) merge_obligations(accumulated, *result.obligations);
        if (has_mergeable_content(accumulated)) merged = std::move(accumulated);
    } else {
        for (PolicyResult& result : evaluation->results) result.obligations.reset();
    }

    AuthorizationResponse response;
    response.decision = std::move(outcome.decision);
    response.reason = std::move(outcome.reason);
    if (request.request_id) {
        response.request_id = *request.request_id;
    } else {
        auto made = default_request_id();
        if (!made) return std::unexpected(std::move(made.error()));
        response.request_id = std::move(*made);
    }
    response.timestamp = Instant::now();
    response.details = policy_step_details({request, context, *evaluation, merged});
    response.intent_validation = intent_validation;
    response.execution_id = std::move(*execution_id);
    emit_final_decision_event(*this, request,
                              {*response.execution_id, response.decision, response.reason, *evaluation, context,
                               intent_validation});
    return response;
}

}  // namespace hm::authz
