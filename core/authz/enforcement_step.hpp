// What every enforcement effect of one request works with.
#pragma once

#include <string_view>

#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/policy/policy_view.hpp"

namespace hm::authz {

struct AuthzService;

struct EnforcementStep {
    const AuthzService& service;
    policy::PolicyView policies;
    const AuthorizationRequest& request;
    const json::Value& context;  // as enriched for Cedar
    const json::Value& principal_attributes;
    std::string_view execution_id;  // the request's own, else the generated one
};

}  // namespace hm::authz
