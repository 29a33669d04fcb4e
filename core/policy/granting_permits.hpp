// Whether a request would be allowed once the forbids that denied it are set
// aside: what an observe or attenuate policy needs to know before it may turn
// its Deny into an Allow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.hpp"
#include "core/models/authz_error.hpp"
#include "core/policy/cedar_engine.hpp"

namespace hm::policy {

struct GrantingQuery {
    std::string_view principal, action, resource;  // as the request wrote them
    const json::Value& context;                    // as enriched
    const json::Value& principal_attributes;
    const std::vector<std::string>& set_aside;  // ids of the policies whose Deny would be lifted
};

struct GrantingAnswer {
    // The permits that grant the request: empty unless Cedar allowed it.
    std::vector<std::string> permits;
    // Policies that still deny it; in practice forbids that could not be
    // evaluated, which deny fail-closed.
    std::vector<std::string> still_denying;
    friend bool operator==(const GrantingAnswer&, const GrantingAnswer&) = default;
};

// Asks Cedar again over every policy of `loaded` except `set_aside`. The other
// forbids stay in the set: one that cannot be evaluated would deny the request
// without the set-aside policies, so it must keep denying it here.
[[nodiscard]] Result<GrantingAnswer> evaluate_granting_permits(const CedarEngine& engine, const PolicySnapshot& loaded,
                                                               const GrantingQuery& query);

}  // namespace hm::policy
