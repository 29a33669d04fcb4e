// Where the engine keeps agents' sessions, which link to their parent
// sessions through their context, and the log of session events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/session.hpp"

namespace hm::storage {

class SessionStore {
public:
    virtual ~SessionStore() = default;

    [[nodiscard]] virtual Result<std::optional<Session>> get_session(std::string_view id) const = 0;
    // Stores the session exactly as given. Fails with EntityAlreadyExists when
    // the id is taken; the stored session stays.
    virtual Result<Session> create_session(Session session) = 0;
    // Replaces the stored session whole. Fails with SessionNotFound when the
    // id is not stored; never creates.
    virtual Result<Session> update_session(Session session) = 0;
    // The agent's sessions that are not closed and expire after the current time.
    [[nodiscard]] virtual Result<std::vector<Session>> list_active_sessions(std::string_view agent_id) const = 0;
    // Sessions whose status text equals `status` in any letter case.
    [[nodiscard]] virtual Result<std::vector<Session>> list_sessions_by_status(std::string_view status) const = 0;
    // Newest first by `created_at` (ties in no particular order), all agents'
    // when `agent_id` is absent; at most `limit` of them.
    [[nodiscard]] virtual Result<std::vector<Session>> list_sessions(std::optional<std::string_view> agent_id,
                                                                     std::optional<std::uint64_t> limit) const = 0;
    // Marks as expired each listed session that is still open and whose
    // `expires_at` is at or before `now`; the number marked.
    virtual Result<std::uint64_t> expire_sessions(const std::vector<std::string>& ids, Instant now) = 0;
    // Counts one action on the session; the new count. Fails with SessionNotFound.
    virtual Result<std::uint32_t> increment_action_count(std::string_view id) = 0;
    // Appends to the event log; the session need not exist.
    virtual Result<void> append_event(SessionEvent event) = 0;
    // The session's events, oldest first (ties in the order appended); at most `limit`.
    [[nodiscard]] virtual Result<std::vector<SessionEvent>> list_events(std::string_view session_id,
                                                                        std::optional<std::uint64_t> limit) const = 0;

protected:
    SessionStore() = default;
    SessionStore(const SessionStore&) = default;
    SessionStore& operator=(const SessionStore&) = default;
};

}  // namespace hm::storage
