// The attributes of Cedar's principal entity that the request does not
// state: the user's e-mail and department, or the agent's record, and the tenant.
#pragma once

#include <optional>

#include "core/authz/agent_resolution.hpp"
#include "core/authz/user_lookup_cache.hpp"
#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/models/user.hpp"
#include "core/storage/user_store.hpp"

namespace hm::authz {

struct UserDirectory {
    const storage::UserStore& store;
    UserLookupCache& cache;
};

// The user a User::"id" principal names within the request's own tenant,
// through the cache. Nothing for other principals, without a request tenant,
// for a user of another tenant, or when the store fails (which is not cached).
[[nodiscard]] std::optional<User> tenant_user(UserDirectory users, const AuthorizationRequest& request);

// "authority_class" (from the enriched context); the user's "email" and
// "department" or the resolved agent's "agent_name", "provider", "model",
// "trust_level", "trust_state", "owner", "max_tokens", "capabilities",
// "allowed_tools"; then "tenant_id". Members are left out when unknown.
[[nodiscard]] json::Object build_principal_attributes(UserDirectory users, const AuthorizationRequest& request,
                                                      const json::Value& enriched_context, const AgentOutcome& agent);

}  // namespace hm::authz
