/*
 * Keeps sessions in a locked map keyed by id and session events in a separately locked vector that
 * is only appended to. Listings copy matching sessions or events out under a read hold, then sort
 * and trim outside the lock. Expiry and action counting change sessions in place under the write
 * lock. list_active_sessions reads the injected clock, while expire_sessions takes its `now` from
 * the caller.
 */
#include "core/storage/in_memory_session_store.hpp"

#include <algorithm>
#include <utility>

#include "core/storage/action_counter.hpp"

namespace hm::storage {
namespace {

// Keeps the first `limit` items; no limit, or a limit at or above the size, leaves the vector
// alone, and 0 empties it. The comparison runs first, so the cast only sees values below size().
template <typename T>
void keep_first(std::vector<T>& items, std::optional<std::uint64_t> limit) {
    if (limit && *limit < items.size()) items.resize(static_cast<std::size_t>(*limit));
}

// Only 'A' to 'Z' change; every other byte, UTF-8 sequences included, passes through unchanged.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

Result<std::optional<Session>> InMemorySessionStore::get_session(std::string_view id) const {
    return sessions_.find(id);
}

Result<Session> InMemorySessionStore::create_session(Session session) {
    // The test and the insert share one lock hold; a taken id leaves the stored session unchanged.
    if (!sessions_.insert_new(session.id, session))
        return std::unexpected(AuthzError(ErrorKind::EntityAlreadyExists, "Session " + session.id));
    return session;
}

Result<Session> InMemorySessionStore::update_session(Session session) {
    // An unknown id stores nothing; this never creates a session.
    if (!sessions_.replace_existing(session.id, session))
        return std::unexpected(AuthzError(ErrorKind::SessionNotFound, session.id));
    return session;
}

Result<std::vector<Session>> InMemorySessionStore::list_active_sessions(std::string_view agent_id) const {
    return sessions_.read([&](const auto& sessions) {
        // The clock is read once, under the lock. A session whose expires_at equals now already
        // counts as inactive.
        const Instant now = clock_();
        std::vector<Session> out;
        for (const auto& [id, session] : sessions)
            if (session.agent_id == agent_id && !is_closed(session.status) && now < session.expires_at)
                out.push_back(session);
        return out;
    });
}

Result<std::vector<Session>> InMemorySessionStore::list_sessions_by_status(std::string_view status) const {
    // Every status text is lower-case ASCII, so folding ASCII letters matches
    // exactly what full Unicode lower-casing would.
    const std::string wanted = ascii_lower(status);
    return sessions_.copy_if([&](const Session& session) { return session_status_text(session.status) == wanted; });
}

Result<std::vector<Session>> InMemorySessionStore::list_sessions(std::optional<std::string_view> agent_id,
                                                                 std::optional<std::uint64_t> limit) const {
    std::vector<Session> out =
        sessions_.copy_if([&](const Session& session) { return !agent_id || session.agent_id == *agent_id; });
    // Newest first by created_at. Sessions with equal created_at keep map order, which varies
    // between processes.
    std::stable_sort(out.begin(), out.end(),
                     [](const Session& a, const Session& b) { return a.created_at > b.created_at; });
    keep_first(out, limit);
    return out;
}

Result<std::uint64_t> InMemorySessionStore::expire_sessions(const std::vector<std::string>& ids, Instant now) {
    return sessions_.write([&](auto& sessions) {
        std::uint64_t expired = 0;
        for (const std::string& id : ids) {
            auto it = sessions.find(id);
            if (it == sessions.end()) continue;
            Session& session = it->second;
            // Unknown, closed and still-unexpired ids are skipped and not counted; a session whose
            // expires_at equals `now` is expired.
            if (is_closed(session.status) || now < session.expires_at) continue;
            session.status = SessionStatus::Expired;
            session.updated_at = now;
            ++expired;
        }
        return expired;
    });
}

Result<std::uint32_t> InMemorySessionStore::increment_action_count(std::string_view id) {
    // The read, the bump and the return happen in one write hold, so two concurrent increments
    // cannot both start from the same old count.
    const auto count = sessions_.modify(id, [](Session& session) {
        session.action_count = count_one_more(session.action_count);
        return session.action_count;
    });
    if (!count) return std::unexpected(AuthzError(ErrorKind::SessionNotFound, std::string(id)));
    return *count;
}

Result<void> InMemorySessionStore::append_event(SessionEvent event) {
    // The event is appended without checking that its session exists.
    events_.write([&](std::vector<SessionEvent>& events) { events.push_back(std::move(event)); });
    return {};
}

Result<std::vector<SessionEvent>> InMemorySessionStore::list_events(std::string_view session_id,
                                                                    std::optional<std::uint64_t> limit) const {
    std::vector<SessionEvent> out = events_.read([&](const std::vector<SessionEvent>& events) {
        std::vector<SessionEvent> mine;
        for (const SessionEvent& event : events)
            if (event.session_id == session_id) mine.push_back(event);
        return mine;
    });
    // Oldest first by timestamp. stable_sort keeps append order among equal timestamps, and the
    // limit then keeps the earliest events.
    std::stable_sort(out.begin(), out.end(),
                     [](const SessionEvent& a, const SessionEvent& b) { return a.timestamp < b.timestamp; });
    keep_first(out, limit);
    return out;
}

}  // namespace hm::storage
