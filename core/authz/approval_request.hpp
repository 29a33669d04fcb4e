// A request for a human approval, recorded when an intent needs one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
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

// Approval requests by id, bounded: nothing in this engine decides or removes
// them, so without a bound every request that needs an approval would grow the
// process for good. Past the bound the oldest request goes first.
class ApprovalBook {
public:
    static constexpr std::size_t kMaxEntries = 10'000;

    // Adds the record under its id, removing the oldest when the book is full.
    void insert(ApprovalRequest record);

    [[nodiscard]] std::size_t size() const noexcept { return by_id_.size(); }
    [[nodiscard]] auto find(const std::string& id) { return by_id_.find(id); }
    [[nodiscard]] auto find(const std::string& id) const { return by_id_.find(id); }
    [[nodiscard]] auto end() { return by_id_.end(); }
    [[nodiscard]] auto end() const { return by_id_.end(); }
    [[nodiscard]] auto begin() const { return by_id_.begin(); }
    [[nodiscard]] ApprovalRequest& at(const std::string& id) { return by_id_.at(id); }
    [[nodiscard]] const ApprovalRequest& at(const std::string& id) const { return by_id_.at(id); }
    [[nodiscard]] bool contains(const std::string& id) const { return by_id_.contains(id); }

private:
    std::unordered_map<std::string, ApprovalRequest> by_id_;
    std::deque<std::string> oldest_first_;
};

using ApprovalRequests = Locked<ApprovalBook>;

}  // namespace hm::authz
