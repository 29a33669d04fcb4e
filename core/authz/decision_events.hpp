// The decision event that records a Deny given before policy evaluation.
#pragma once

#include <string_view>

#include "core/models/authorization.hpp"

namespace hm::authz {

struct AuthzService;

// Builds the request's "Deny" decision event with the given execution id and
// reason, and publishes it through the service's publisher, waiting for the
// publish to finish. Its outcome never changes the response.
void emit_decision_event(const AuthzService& service, const AuthorizationRequest& request,
                         std::string_view execution_id, std::string_view reason);

}  // namespace hm::authz
