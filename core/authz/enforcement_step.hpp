// What every enforcement effect of one request works with.
#pragma once

#include <string_view>

#include "core/authz/agent_resolution.hpp"
#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/policy/policy_view.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"
#include "core/lineage/lineage_publisher.hpp"

namespace hm::authz {

struct EnforcementStep {
    lineage::LineagePublisher& publisher;
    subagent::RunHandleRegistry* run_handles;  // null: the service has none
    AgentDirectory agents;
    policy::PolicyView policies;
    const AuthorizationRequest& request;
    const json::Value& context;  // as enriched for Cedar
    const json::Value& principal_attributes;
    std::string_view execution_id;  // the request's own, else the generated one
};

}  // namespace hm::authz
