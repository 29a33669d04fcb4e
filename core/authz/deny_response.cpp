/*
 * Builds the Deny answer for requests stopped before policy evaluation. early_deny builds it with
 * deny_response and records the decision event only after that, so no event goes out for a
 * response that could not be made.
 */
#include "core/authz/deny_response.hpp"

#include "core/authz/decision_events.hpp"
#include "core/authz/identifiers.hpp"

namespace hm::authz {

Result<AuthorizationResponse> deny_response(const AuthorizationRequest& request,
                                            std::chrono::steady_clock::time_point start, std::string_view reason,
                                            std::string_view trust_state, std::string_view code) {
    // Measured first, so the reported time does not include making the request id.
    const std::uint64_t evaluation_time_ms = elapsed_ms(start);
    AuthorizationResponse response;
    auto request_id = response_request_id(request);
    // This is the only failure path: the response's request id could not be made.
    if (!request_id) return std::unexpected(std::move(request_id.error()));
    response.request_id = std::move(*request_id);
    response.decision = "Deny";
    response.reason = std::string(reason);
    response.timestamp = Instant::now();
    json::Object details;
    details.reserve(6);
    details.append_unique("principal", request.principal);
    details.append_unique("action", request.action);
    details.append_unique("resource", request.resource);
    details.append_unique("agent_trust_state", trust_state);
    details.append_unique("evaluation_time_ms", evaluation_time_ms);
    details.append_unique("denial_reason", code);
    response.details = std::move(details);
    return response;
}

Result<AuthorizationResponse> early_deny(lineage::LineagePublisher& publisher, const AuthorizationRequest& request,
                                         std::chrono::steady_clock::time_point start, const EarlyDenial& denial) {
    auto response = deny_response(request, start, denial.reason, denial.trust_state, denial.code);
    // No event is published when the response fails, and none when the execution id below cannot
    // be made either.
    if (!response) return response;
    auto execution_id = request_execution_id(request);
    if (!execution_id) return std::unexpected(std::move(execution_id.error()));
    emit_decision_event(publisher, request, *execution_id, denial.reason);
    return response;
}

}  // namespace hm::authz
