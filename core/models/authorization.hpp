// What a caller asks the engine to decide, and the engine's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"
#include "core/models/intent.hpp"
#include "core/models/intent_validation_result.hpp"

namespace hm {

// Identity claims a server side attaches to a request; never read from the
// request text.
struct CallerClaims {
    struct Subject {
        std::optional<std::string> issuer;
        std::string subject;
        friend bool operator==(const Subject&, const Subject&) = default;
    };
    std::optional<Subject> subject;
    std::vector<std::string> groups;
    std::vector<std::string> entitlements;
    std::optional<std::string> session_ref;
    std::optional<json::Value> extra;
    friend bool operator==(const CallerClaims&, const CallerClaims&) = default;
};

// Where a request was enforced; set only by a server side.
enum class EnforcementPoint : std::uint8_t { Gateway = 0, SecretsBroker = 1 };

struct AuthorizationRequest {
    std::string principal;
    std::string action;
    std::string resource;
    json::Value context;  // null when the caller gave none
    std::optional<std::string> request_id;
    Instant timestamp;
    std::optional<IntentDeclaration> intent;
    std::optional<std::string> execution_id;
    std::optional<std::string> parent_execution_id;
    std::optional<std::string> session_id;
    // Present whenever the caller gave the member, null included.
    std::optional<json::Value> enforcement_point;

    // Server-side fields: the request reader always leaves them absent.
    std::optional<CallerClaims> caller_claims;
    std::optional<std::string> tenant_id;
    std::optional<std::string> server_note;
    std::optional<EnforcementPoint> enforced_at;

    friend bool operator==(const AuthorizationRequest&, const AuthorizationRequest&) = default;
};

struct AuthorizationResponse {
    std::string decision;  // "Allow", "Deny", or a hard effect's decision
    std::string reason;
    std::string request_id;
    Instant timestamp;
    json::Value details;
    std::optional<std::string> error;
    std::optional<IntentValidationResult> intent_validation;
    std::optional<std::string> execution_id;

    friend bool operator==(const AuthorizationResponse&, const AuthorizationResponse&) = default;
};

// The compact JSON text of a response: members in declaration order, "error"
// null when absent, "intent_validation" and "execution_id" left out when absent.
[[nodiscard]] std::string to_json_text(const AuthorizationResponse& response);

}  // namespace hm
