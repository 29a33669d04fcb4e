// The road's approval check: an intent that needs a human approval goes on
// only with an approved, unspent approval made for this very request.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/models/authorization.hpp"
#include "core/authz/approval_request.hpp"
#include "core/models/authz_error.hpp"
#include "core/lineage/lineage_publisher.hpp"

namespace hm::authz {

inline constexpr std::string_view kApprovalRequiredReason = "Intent requires human approval before proceeding";

// The fingerprint an approval must carry to let this request through: its
// principal, action, resource, the intent's objective and the context's
// "tenant_id" string.
[[nodiscard]] Result<std::string> approval_fingerprint(const AuthorizationRequest& request);

// Run when `validation` requires approval. When the intent's approval token
// names a matching approval, spends it, lifts the requirement and its errors,
// and gives nothing. Otherwise records a new approval request, publishes the
// decision event and gives the approval Deny.
[[nodiscard]] Result<std::optional<AuthorizationResponse>> check_approval(ApprovalRequests& approvals,
                                                                          lineage::LineagePublisher& publisher,
                                                                          const AuthorizationRequest& request,
                                                                          std::chrono::steady_clock::time_point start,
                                                                          IntentValidationResult& validation);

}  // namespace hm::authz
