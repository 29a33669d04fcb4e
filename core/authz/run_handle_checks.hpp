// The steps that bind a request to the sub-agent run it claims to belong to.
// They need the run-handle registry; a service without one lets every
// request pass them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/authz/agent_resolution.hpp"
#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"
#include "core/subagent_attenuation/scope_dimension.hpp"
#include "core/lineage/lineage_publisher.hpp"

namespace hm::authz {

// The registry the checks consult (null: the service has none) and where
// their events go.
struct RunHandleChecks {
    subagent::RunHandleRegistry* registry;
    lineage::LineagePublisher& publisher;
};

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
[[nodiscard]] std::optional<RunHandleRefusal> check_run_handle(RunHandleChecks checks,
                                                               const AuthorizationRequest& request);

// The Deny of a refused run-handle check, with its decision event.
[[nodiscard]] Result<AuthorizationResponse> run_handle_deny(lineage::LineagePublisher& publisher,
                                                            const AuthorizationRequest& request,
                                                            std::chrono::steady_clock::time_point start,
                                                            const RunHandleRefusal& refusal);

// Every agent that delegated authority along the run's ancestor handles is
// still trusted; with `allow_unregistered`, an agent no store knows counts as
// trusted. False refuses.
[[nodiscard]] bool delegation_chain_trusted(const subagent::RunHandleRegistry* registry, AgentDirectory agents,
                                            bool allow_unregistered, const AuthorizationRequest& request);

// Whether the governance state of an agent principal can be established:
// false when the registry is there but not ready.
[[nodiscard]] bool governance_state_available(const subagent::RunHandleRegistry* registry,
                                              const AuthorizationRequest& request);

}  // namespace hm::authz
