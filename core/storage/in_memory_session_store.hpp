// The session store that lives in process memory. Sessions and events sit
// behind separate locks: logging an event never waits for a session listing.
#pragma once

#include <utility>

#include "core/storage/clock.hpp"
#include "core/models/locked.hpp"
#include "core/storage/record_map.hpp"
#include "core/storage/session_store.hpp"

namespace hm::storage {

class InMemorySessionStore final : public SessionStore {
public:
    InMemorySessionStore() : InMemorySessionStore(system_clock()) {}
    explicit InMemorySessionStore(Clock clock) : clock_(std::move(clock)) {}

    [[nodiscard]] Result<std::optional<Session>> get_session(std::string_view id) const override;
    Result<Session> create_session(Session session) override;
    Result<Session> update_session(Session session) override;
    [[nodiscard]] Result<std::vector<Session>> list_active_sessions(std::string_view agent_id) const override;
    [[nodiscard]] Result<std::vector<Session>> list_sessions_by_status(std::string_view status) const override;
    [[nodiscard]] Result<std::vector<Session>> list_sessions(std::optional<std::string_view> agent_id,
                                                             std::optional<std::uint64_t> limit) const override;
    Result<std::uint64_t> expire_sessions(const std::vector<std::string>& ids, Instant now) override;
    Result<std::uint32_t> increment_action_count(std::string_view id) override;
    Result<void> append_event(SessionEvent event) override;
    [[nodiscard]] Result<std::vector<SessionEvent>> list_events(std::string_view session_id,
                                                                std::optional<std::uint64_t> limit) const override;

private:
    Clock clock_;
    RecordMap<Session> sessions_;              // keyed by session id
    Locked<std::vector<SessionEvent>> events_;  // in the order appended
};

}  // namespace hm::storage
