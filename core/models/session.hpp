// An agent's working session and the events logged against it, as the
// session store keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/uuid.hpp"
#include "core/json/value.hpp"

namespace hm {

enum class SessionStatus : std::uint8_t { Created, Planning, Active, Completed, Terminated, Expired, Paused };

// "created", "planning", "active", "completed", "terminated", "expired" or "paused".
[[nodiscard]] std::string_view session_status_text(SessionStatus status) noexcept;

// Completed, terminated and expired sessions are over: never active again,
// never expired again.
[[nodiscard]] constexpr bool is_closed(SessionStatus status) noexcept {
    return status == SessionStatus::Completed || status == SessionStatus::Terminated ||
           status == SessionStatus::Expired;
}

// The plan a session was started with.
struct SessionPlan {
    std::string plan_id;
    std::string title;
    std::string summary;
    std::optional<std::string> approved_by;
    std::optional<std::string> approval_note;
    std::string version;
    std::optional<std::string> source;
    json::Object steps;

    friend bool operator==(const SessionPlan&, const SessionPlan&) = default;
};

struct Session {
    std::string id;
    std::string agent_id;
    SessionStatus status = SessionStatus::Created;
    std::optional<std::string> goal_id;
    std::optional<std::string> user_id;
    std::string purpose;
    std::string channel;
    std::int32_t max_depth = 0;
    std::int32_t max_actions = 0;
    std::uint32_t action_count = 0;
    std::int64_t token_budget = 0;
    std::optional<json::Value> state;
    std::optional<std::string> termination_reason;
    std::int32_t priority = 0;
    Instant updated_at;
    bool human_supervised = false;
    // May hold "parent_session_id": the id of the session that spawned this one.
    json::Value context;
    std::optional<std::string> client_address;
    std::optional<std::string> user_agent;
    std::vector<std::string> tags;
    std::optional<Uuid> tenant;
    std::optional<SessionPlan> plan;
    Instant created_at;
    Instant expires_at;  // the session is live only while this is still ahead

    friend bool operator==(const Session&, const Session&) = default;
};

struct SessionEvent {
    std::string id;  // not required to be unique
    std::string session_id;
    std::string event_type;
    std::uint8_t severity = 0;
    json::Value data;
    std::optional<std::string> actor;
    Instant timestamp;

    friend bool operator==(const SessionEvent&, const SessionEvent&) = default;
};

}  // namespace hm
