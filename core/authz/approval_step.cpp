/*
 * Runs the approval check and computes the fingerprint that ties an approval to one request.
 * check_approval either spends an approved token whose fingerprint matches, clearing the approval
 * requirement in the caller's validation in place, or records a pending approval request,
 * publishes the decision event and builds a Deny whose details carry the new approval id. Both
 * branches use the same fingerprint. An approval recorded for one request therefore matches only
 * when the same principal, action, resource, objective and tenant come back carrying its token.
 */
#include "core/authz/approval_step.hpp"

#include "core/authz/approvals.hpp"
#include "core/authz/decision_events.hpp"
#include "core/authz/deny_response.hpp"
#include "core/authz/identifiers.hpp"

namespace hm::authz {
namespace {

// Only the context's top-level "tenant_id" string counts; a non-object context or a non-string
// tenant gives nothing.
std::optional<std::string_view> context_tenant_text(const json::Value& context) {
    const json::Object* members = context.if_object();
    if (members == nullptr) return std::nullopt;
    const json::Value* tenant = members->find("tenant_id");
    if (tenant == nullptr || !tenant->is_string()) return std::nullopt;
    return tenant->as_string();
}

// Carries only objective, category and risk level into the response details, leaving the approval
// token out.
json::Object intent_brief(const IntentDeclaration& intent) {
    json::Object out;
    out.reserve(3);
    out.append_unique("objective", intent.objective);
    out.append_unique("category", intent.category.text());
    out.append_unique("risk_level", display_name(intent.risk_level));
    return out;
}

}  // namespace

Result<std::string> approval_fingerprint(const AuthorizationRequest& request) {
    std::optional<std::string_view> objective;
    // Without an intent the objective is absent, which add_framed hashes the same as an empty
    // objective.
    if (request.intent) objective = request.intent->objective;
    return fingerprint_sha256(request.principal, request.action, request.resource, objective,
                              context_tenant_text(request.context));
}

Result<std::optional<AuthorizationResponse>> check_approval(ApprovalRequests& approvals,
                                                            lineage::LineagePublisher& publisher,
                                                            const AuthorizationRequest& request,
                                                            std::chrono::steady_clock::time_point start,
                                                            IntentValidationResult& validation) {
    auto fingerprint = approval_fingerprint(request);
    if (!fingerprint) return std::unexpected(std::move(fingerprint.error()));

    // The token pointer is null without an intent, so both an intent and a token in it are needed
    // to try spending.
    const std::optional<std::string>* token = request.intent ? &request.intent->approval_token : nullptr;
    if (token != nullptr && *token && consume_approval(approvals, **token, *fingerprint)) {
        validation.requires_approval = false;
        // Only approval errors are removed; validity is recomputed from what remains, so ["...
        // requires human approval", "bad scope"] leaves one error and valid false.
        drop_approval_reasons(validation.errors);
        validation.valid = validation.errors.empty();
        return std::nullopt;
    }

    // Taken before the approval is recorded and the event published, so that work is not counted.
    const std::uint64_t evaluation_time_ms = elapsed_ms(start);
    // Obtained before the approval request is created, so a failure here records nothing.
    auto request_id = response_request_id(request);
    if (!request_id) return std::unexpected(std::move(request_id.error()));
    auto approval_id = create_approval_request(
        approvals,
        {request.principal, request.action, request.resource, kApprovalRequiredReason, *fingerprint,
         request.execution_id, request.session_id, request.intent ? request.intent->to_json() : json::Value()});
    if (!approval_id) return std::unexpected(std::move(approval_id.error()));

    auto execution_id = request_execution_id(request);
    if (!execution_id) return std::unexpected(std::move(execution_id.error()));
    emit_decision_event(publisher, request, *execution_id, kApprovalRequiredReason);

    AuthorizationResponse response;
    response.decision = "Deny";
    response.reason = std::string(kApprovalRequiredReason);
    response.request_id = std::move(*request_id);
    response.timestamp = Instant::now();
    json::Object details;
    details.reserve(7);
    details.append_unique("principal", request.principal);
    details.append_unique("action", request.action);
    details.append_unique("resource", request.resource);
    details.append_unique("intent", request.intent ? json::Value(intent_brief(*request.intent)) : json::Value());
    details.append_unique("evaluation_time_ms", evaluation_time_ms);
    details.append_unique("escalation_required", true);
    details.append_unique("approval_request_id", std::move(*approval_id));
    response.details = std::move(details);
    // The copied validation still has requires_approval set, since only the spending branch clears
    // it.
    response.intent_validation = validation;
    response.execution_id = request.execution_id;
    return response;
}

}  // namespace hm::authz
