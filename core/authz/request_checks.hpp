// The first steps of the authorize road: refusals of malformed requests and
// of facts that only the server may state.
#pragma once

#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"

namespace hm::authz {

// Empty principal, action or resource; text that is not UTF-8; a
// caller-supplied delegation chain; a caller-set enforcement point. The first
// that applies is the error.
[[nodiscard]] Result<void> check_request(const AuthorizationRequest& request);

// Refuses an enforcement point given in the body (null included) or as a
// context member, counting the refusal.
[[nodiscard]] Result<void> refuse_caller_enforcement_point(const AuthorizationRequest& request);

}  // namespace hm::authz
