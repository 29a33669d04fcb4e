// The approval request that a require_approval policy's gate records, so a
// human can decide on the gated action.
#pragma once

#include <string>

#include "core/authz/approval_request.hpp"
#include "core/authz/enforcement_outcome.hpp"
#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"

namespace hm::authz {

// Records a pending approval request for the request under the gate's reason,
// fingerprinted like the intent's approvals; returns its id. Fails only when
// no digest or random id can be made: a gate that cannot record its approval
// request must not answer as if it had.
[[nodiscard]] Result<std::string> open_approval_gate(ApprovalRequests& approvals, const AuthorizationRequest& request,
                                                     const ApprovalGate& gate);

}  // namespace hm::authz
