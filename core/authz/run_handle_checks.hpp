// The steps that bind a request to the sub-agent run it claims to belong to.
// They need the run-handle registry; a service without one lets every
// request pass them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"
#include "core/subagent_attenuation/scope_dimension.hpp"

namespace hm::authz {

struct AuthzService;

struct RunHandleRefusal {
    std::string code;
    std::vector<subagent::ScopeDimension> violations;
    bool invalidated = false;
    friend bool operator==(const RunHandleRefusal&, const RunHandleRefusal&) = default;
};

// The run handle named by the context must exist, be live, belong to the
// calling agent and allow this call; a registered sub-agent must name one. A
// call outside the handle's scope invalidates the handle and records a
// scope_violation_observed event.
[[nodiscard]] std::optional<RunHandleRefusal> check_run_handle(const AuthzService& service,
                                                               const AuthorizationRequest& request);

// The Deny of a refused run-handle check, with its decision event.
[[nodiscard]] Result<AuthorizationResponse> run_handle_deny(const AuthzService& service,
                                                            const AuthorizationRequest& request,
                                                            std::chrono::steady_clock::time_point start,
                                                            const RunHandleRefusal& refusal);

// Every agent that delegated authority along the run's ancestor handles is
// still trusted. False refuses.
[[nodiscard]] bool delegation_chain_trusted(const AuthzService& service, const AuthorizationRequest& request);

// Whether the governance state of an agent principal can be established:
// false when the registry is there but not ready.
[[nodiscard]] bool governance_state_available(const AuthzService& service, const AuthorizationRequest& request);

}  // namespace hm::authz
