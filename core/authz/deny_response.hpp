// The Deny with which a governance step ends the road before any policy is
// evaluated.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"
#include "core/lineage/lineage_publisher.hpp"

namespace hm::authz {

// Why a governance step denies: the response's reason, the trust state and
// the code its details report.
struct EarlyDenial {
    std::string reason;
    std::string trust_state;
    std::string_view code;

    friend bool operator==(const EarlyDenial&, const EarlyDenial&) = default;
};

// Decision "Deny" with the given reason, the request's request id (a fresh one
// when it has none), the time now, and details {principal, action, resource,
// agent_trust_state, evaluation_time_ms, denial_reason}. No execution id, no
// intent validation. Fails only when no random id can be made.
[[nodiscard]] Result<AuthorizationResponse> deny_response(const AuthorizationRequest& request,
                                                          std::chrono::steady_clock::time_point start,
                                                          std::string_view reason, std::string_view trust_state,
                                                          std::string_view code);

// deny_response for the denial, then its decision event, then the response.
[[nodiscard]] Result<AuthorizationResponse> early_deny(lineage::LineagePublisher& publisher,
                                                       const AuthorizationRequest& request,
                                                       std::chrono::steady_clock::time_point start,
                                                       const EarlyDenial& denial);

}  // namespace hm::authz
