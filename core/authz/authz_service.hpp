// The service that owns every component of one engine and serves its two
// operations: loading a policy and authorizing a request.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "core/authz/settings.hpp"
#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/policy.hpp"
#include "core/policy/cedar_engine.hpp"
#include "core/storage/storage.hpp"

namespace hm::authz {

struct AuthzService {
    std::shared_ptr<policy::CedarEngine> cedar;
    storage::Storage storage;
    std::chrono::steady_clock::time_point started_at;
    std::chrono::seconds run_ends_ready_grace{60};
    UnattributedRunMode unattributed_run_mode = UnattributedRunMode::Observe;
    // An agent principal that resolves to no registered agent goes on unresolved.
    bool allow_unregistered_agents = true;

    // Loads the policy into the Cedar engine, then stores it; a store refusal
    // takes it out of the engine again.
    [[nodiscard]] Result<void> add_policy(const Policy& policy);

    // One request to one response; a Deny is a response, a refused request an error.
    [[nodiscard]] Result<AuthorizationResponse> authorize(const AuthorizationRequest& request);
};

// A service over empty in-memory stores and the built-in schema, with the
// settings read from the environment.
[[nodiscard]] Result<std::shared_ptr<AuthzService>> build_engine();

}  // namespace hm::authz
