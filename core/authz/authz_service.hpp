// The service that owns every component of one engine and serves its two
// operations: loading a policy and authorizing a request. Each step of the
// authorize road is handed only the components it uses.
#pragma once

#include <chrono>
#include <memory>

#include "core/authz/agent_resolution.hpp"
#include "core/authz/approval_request.hpp"
#include "core/authz/delegation_chain.hpp"
#include "core/authz/intent_validator.hpp"
#include "core/authz/service_bookkeeping.hpp"
#include "core/authz/settings.hpp"
#include "core/authz/user_lookup_cache.hpp"
#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/policy.hpp"
#include "core/policy/cedar_engine.hpp"
#include "core/policy/policy_snapshot.hpp"
#include "core/storage/in_memory_run_ends.hpp"
#include "core/storage/storage.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"
#include "core/lineage/lineage_publisher.hpp"
#include "core/lineage/log_publisher.hpp"

namespace hm::authz {

// The components a service can be built around; each defaults to the one an
// engine built by build_engine() has. A caller that keeps a handle to one can
// look into it while the service runs.
struct ServiceParts {
    storage::Storage storage = storage::make_in_memory_storage();
    // Where the road's lineage events go: the in-process log publisher.
    std::shared_ptr<lineage::LineagePublisher> publisher = std::make_shared<lineage::LogPublisher>();
    // Pending and decided human approvals, by approval id.
    std::shared_ptr<ApprovalRequests> approval_requests = std::make_shared<ApprovalRequests>();
    // Live and invalidated sub-agent runs; absent in an engine built by build_engine().
    std::shared_ptr<subagent::RunHandleRegistry> run_handles;
};

class AuthzService {
public:
    AuthzService(std::shared_ptr<policy::CedarEngine> cedar, ServiceParts parts);

    // Loads the policy into the Cedar engine, which writes the policy store
    // once every check has passed; a store refusal leaves nothing loaded.
    [[nodiscard]] Result<void> add_policy(const Policy& policy);

    // One request to one response; a Deny is a response, a refused request an error.
    [[nodiscard]] Result<AuthorizationResponse> authorize(const AuthorizationRequest& request);

    // The policies loaded now, as a request would see them.
    [[nodiscard]] Result<std::shared_ptr<const policy::PolicySnapshot>> loaded_policies() const {
        return cedar_->snapshot();
    }

private:
    std::shared_ptr<policy::CedarEngine> cedar_;
    IntentValidator intent_validator_{engine_intent_settings()};
    // Agents found so far; lets a slug name an agent when no tenant is known.
    std::shared_ptr<AgentCache> agents_ = std::make_shared<AgentCache>();
    UserLookupCache user_cache_;
    // Goals once fetched, for the goal facts of the context.
    std::shared_ptr<GoalCache> goals_ = std::make_shared<GoalCache>();
    storage::Storage storage_;
    std::shared_ptr<lineage::LineagePublisher> publisher_;
    std::shared_ptr<ApprovalRequests> approval_requests_;
    std::shared_ptr<subagent::RunHandleRegistry> run_handles_;
    // Recorded run ends; kept for the hosts that report them, no step of the road calls it.
    std::shared_ptr<storage::RunEndsStore> run_ends_ = std::make_shared<storage::InMemoryRunEnds>();
    ServiceBookkeeping bookkeeping_;
    StartupSettings startup_;
    // An agent principal that resolves to no registered agent goes on unresolved.
    bool allow_unregistered_agents_ = true;
};

// A service over `parts` and the built-in schema, with the settings read from
// the environment.
[[nodiscard]] Result<std::shared_ptr<AuthzService>> build_engine(ServiceParts parts = {});

}  // namespace hm::authz
