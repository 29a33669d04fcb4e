// The service that owns every component of one engine and serves its two
// operations: loading a policy and authorizing a request.
#pragma once

#include <chrono>
#include <memory>
#include <string>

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
#include "core/storage/in_memory_run_ends.hpp"
#include "core/storage/storage.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"
#include "lineage/lineage_publisher.hpp"
#include "lineage/log_publisher.hpp"

namespace hm::authz {

struct AuthzService {
    std::shared_ptr<policy::CedarEngine> cedar;
    IntentValidator intent_validator{engine_intent_settings()};
    // Agents found so far; lets a slug name an agent when no tenant is known.
    std::shared_ptr<AgentCache> agents = std::make_shared<AgentCache>();
    UserLookupCache user_cache;
    // Goals once fetched, for the goal facts of the context.
    std::shared_ptr<GoalCache> goals = std::make_shared<GoalCache>();
    storage::Storage storage;
    // Where the road's lineage events go: the in-process log publisher.
    std::shared_ptr<lineage::LineagePublisher> publisher = std::make_shared<lineage::LogPublisher>();
    // Pending and decided human approvals, by approval id.
    std::shared_ptr<ApprovalRequests> approval_requests = std::make_shared<ApprovalRequests>();
    // Live and invalidated sub-agent runs; absent in an engine built by build_engine().
    std::shared_ptr<subagent::RunHandleRegistry> run_handles;
    // Recorded run ends; no step of the road calls it.
    std::shared_ptr<storage::RunEndsStore> run_ends = std::make_shared<storage::InMemoryRunEnds>();
    ServiceBookkeeping bookkeeping;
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
