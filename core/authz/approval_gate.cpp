/*
 * Records the approval request a require_approval gate needs: it fingerprints the request as
 * check_approval does, stores a draft under the gate's reason, and returns the new id; a
 * fingerprint or id failure is passed back unchanged.
 */
#include "core/authz/approval_gate.hpp"

#include "core/authz/approval_step.hpp"
#include "core/authz/approvals.hpp"

namespace hm::authz {

Result<std::string> open_approval_gate(ApprovalRequests& approvals, const AuthorizationRequest& request,
                                       const ApprovalGate& gate) {
    auto fingerprint = approval_fingerprint(request);
    if (!fingerprint) return std::unexpected(std::move(fingerprint.error()));
    return create_approval_request(
        approvals,
        {request.principal, request.action, request.resource, gate.reason, *fingerprint, request.execution_id,
         request.session_id, request.intent ? request.intent->to_json() : json::Value()});
}

}  // namespace hm::authz
