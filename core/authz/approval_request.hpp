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

// Bytes a stored record holds: the record itself, its texts and its intent.
[[nodiscard]] std::size_t stored_bytes(const ApprovalRequest& record) noexcept;

// Approval requests by id, bounded in count and in bytes: nothing in this
// engine decides or removes them, so without a bound every request that needs
// an approval would grow the process for good, and one intent's objective has
// no length limit. Past either bound the oldest requests go first; the newest
// one always stays, so the id just handed out can still be approved.
class ApprovalBook {
public:
    static constexpr std::size_t kMaxEntries = 10'000;
    static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

    // Adds the record under its id, removing the oldest while a bound is passed.
    void insert(ApprovalRequest record);

    [[nodiscard]] std::size_t size() const noexcept { return by_id_.size(); }
    // The stored_bytes of the records held.
    [[nodiscard]] std::size_t bytes() const noexcept { return bytes_; }
    [[nodiscard]] auto find(const std::string& id) { return by_id_.find(id); }
    [[nodiscard]] auto find(const std::string& id) const { return by_id_.find(id); }
    [[nodiscard]] auto end() { return by_id_.end(); }
    [[nodiscard]] auto end() const { return by_id_.end(); }
    [[nodiscard]] auto begin() const { return by_id_.begin(); }
    [[nodiscard]] ApprovalRequest& at(const std::string& id) { return by_id_.at(id); }
    [[nodiscard]] const ApprovalRequest& at(const std::string& id) const { return by_id_.at(id); }
    [[nodiscard]] bool contains(const std::string& id) const { return by_id_.contains(id); }

private:
    struct Held {
        std::string id;
        std::size_t bytes;
    };
    [[nodiscard]] bool over_bounds() const noexcept;
    void drop_oldest();

    std::unordered_map<std::string, ApprovalRequest> by_id_;
    std::deque<Held> oldest_first_;
    std::size_t bytes_ = 0;
};

using ApprovalRequests = Locked<ApprovalBook>;

}  // namespace hm::authz
