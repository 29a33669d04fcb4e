// A request for a human approval, recorded when an intent needs one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"
#include "core/models/locked.hpp"

namespace hm::authz {

enum class ApprovalStatus : std::uint8_t { Pending = 0, Approved = 1 };

struct ApprovalRequest {
    std::string id;  // "appr_" and a UUID; also its key in the map
    std::string principal;
    std::string action;
    std::string resource;
    json::Value intent;  // the declared intent's JSON form, or null
    std::string reason;
    std::string fingerprint;  // ties the approval to this principal, action, resource, objective and tenant
    std::optional<std::string> requested_by;
    std::optional<std::string> approver;
    std::optional<std::string> decision_note;
    std::optional<std::string> execution_id;
    std::optional<std::string> session_id;
    Instant created_at;
    std::optional<Instant> decided_at;
    bool consumed = false;  // an approval lets exactly one request through
    ApprovalStatus status = ApprovalStatus::Pending;

    friend bool operator==(const ApprovalRequest&, const ApprovalRequest&) = default;
};

// Pending and decided approval requests by id; entries are never removed.
using ApprovalRequests = Locked<std::unordered_map<std::string, ApprovalRequest>>;

}  // namespace hm::authz
