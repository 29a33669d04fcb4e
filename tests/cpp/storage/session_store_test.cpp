/*
 * Tests the SessionStatus helpers and the in-memory session store. Sessions come from a helper
 * with fixed creation, update and expiry instants. The store is checked for duplicate-id and
 * unknown-id errors, the active listing, expiry, case-insensitive status listing, newest-first
 * listing with limits, the saturating action count, event ordering and copy isolation. Tests that
 * depend on the current time give the store a TestClock's closure; the others construct it with no
 * arguments.
 */
#include "core/storage/in_memory_session_store.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/storage/test_clock.hpp"

namespace hm::storage {
namespace {

using testing::at;
using testing::TestClock;

// Created and updated at 09:00, expiring at 11:00, owned by "agent" unless another agent is given.
// Calling it again rebuilds the same timestamps for comparison.
Session session(std::string id, SessionStatus status = SessionStatus::Active, std::string agent_id = "agent") {
    Session s;
    s.id = std::move(id);
    s.agent_id = std::move(agent_id);
    s.status = status;
    s.created_at = at("2024-05-01T09:00:00Z");
    s.updated_at = s.created_at;
    s.expires_at = at("2024-05-01T11:00:00Z");
    return s;
}

// Only id, session id and timestamp are set; the other fields keep their defaults.
SessionEvent event(std::string id, std::string session_id, Instant timestamp) {
    SessionEvent e;
    e.id = std::move(id);
    e.session_id = std::move(session_id);
    e.timestamp = timestamp;
    return e;
}

// Works for both Session and SessionEvent, since it only needs an id member, and it keeps the
// returned order.
template <typename Record>
std::vector<std::string> ids_of(const std::vector<Record>& records) {
    std::vector<std::string> ids;
    for (const Record& r : records) ids.push_back(r.id);
    return ids;
}

// For listings whose order the test does not rely on.
template <typename Record>
std::vector<std::string> sorted_ids(const std::vector<Record>& records) {
    auto ids = ids_of(records);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Completed, Terminated and Expired are closed; Created, Planning, Active and Paused are not.
TEST(SessionStatus, TextFormsAndClosedStates) {
    struct Case {
        SessionStatus status;
        const char* text;
        bool closed;
    };
    const Case cases[] = {
        {SessionStatus::Created, "created", false},     {SessionStatus::Planning, "planning", false},
        {SessionStatus::Active, "active", false},       {SessionStatus::Completed, "completed", true},
        {SessionStatus::Terminated, "terminated", true}, {SessionStatus::Expired, "expired", true},
        {SessionStatus::Paused, "paused", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session_status_text(c.status), c.text);
        EXPECT_EQ(is_closed(c.status), c.closed) << c.text;
    }
}

TEST(SessionStore, EmptyStoreFindsNothing) {
    InMemorySessionStore store;
    EXPECT_EQ(store.get_session("s1").value(), std::nullopt);
    EXPECT_TRUE(store.list_active_sessions("agent").value().empty());
    EXPECT_TRUE(store.list_sessions_by_status("active").value().empty());
    EXPECT_TRUE(store.list_sessions(std::nullopt, std::nullopt).value().empty());
    EXPECT_EQ(store.expire_sessions({"s1"}, at("2030-01-01T00:00:00Z")).value(), 0u);
    EXPECT_TRUE(store.list_events("s1", std::nullopt).value().empty());
}

// A create with a taken id fails and keeps the first session, whose agent is "first". An update or
// an increment on an unknown id fails with SessionNotFound, shown as "Session not found: s9".
TEST(SessionStore, WritesToUnknownOrTakenIdsFailWithTheirMessages) {
    InMemorySessionStore store;
    ASSERT_TRUE(store.create_session(session("s1", SessionStatus::Active, "first")).has_value());

    auto again = store.create_session(session("s1", SessionStatus::Active, "second"));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message(), "Entity already exists: Session s1");
    EXPECT_EQ(store.update_session(session("s9")).error(), AuthzError(ErrorKind::SessionNotFound, "s9"));
    EXPECT_EQ(store.increment_action_count("s9").error().message(), "Session not found: s9");

    EXPECT_EQ(store.get_session("s1").value()->agent_id, "first");
    EXPECT_EQ(store.get_session("s9").value(), std::nullopt);
}

// With the clock at 10:00, the agent's active listing is "later", "paused" and "planning":
// sessions that are not closed and whose expiry is strictly after now. "now" expires at exactly
// 10:00 and is left out, as are the closed sessions and the other agent's session.
TEST(SessionStore, ActiveSessionsAreOpenAndExpireStrictlyLater) {
    TestClock clock(at("2024-05-01T10:00:00Z"));
    InMemorySessionStore store(clock.clock());
    auto with_expiry = [](Session s, const char* expires) {
        s.expires_at = at(expires);
        return s;
    };
    for (Session s : {with_expiry(session("later"), "2024-05-01T10:00:01Z"),
                      with_expiry(session("now"), "2024-05-01T10:00:00Z"),
                      with_expiry(session("paused", SessionStatus::Paused), "2024-05-01T11:00:00Z"),
                      with_expiry(session("planning", SessionStatus::Planning), "2024-05-01T11:00:00Z"),
                      with_expiry(session("done", SessionStatus::Completed), "2024-05-01T11:00:00Z"),
                      with_expiry(session("stopped", SessionStatus::Terminated), "2024-05-01T11:00:00Z"),
                      with_expiry(session("other", SessionStatus::Active, "someone"), "2024-05-01T11:00:00Z")})
        ASSERT_TRUE(store.create_session(std::move(s)).has_value());

    EXPECT_EQ(sorted_ids(store.list_active_sessions("agent").value()),
              (std::vector<std::string>{"later", "paused", "planning"}));

    // The session expiring at this very instant is over.
    EXPECT_EQ(store.expire_sessions({"now"}, clock.now()).value(), 1u);
    EXPECT_EQ(store.get_session("now").value()->status, SessionStatus::Expired);
}

// At 12:00 only "active" and "paused" expire. "done", "stopped" and "expired" are already closed,
// "future" lasts until 13:00, "unknown" is skipped, and the repeated "active" is not counted
// twice, so the result is 2.
TEST(SessionStore, ExpireCountsOnlyOpenSessionsPastTheirExpiry) {
    InMemorySessionStore store;
    const Instant now = at("2024-05-01T12:00:00Z");  // after every session's 11:00 expiry
    Session future = session("future");
    future.expires_at = at("2024-05-01T13:00:00Z");
    for (Session s : {session("active"), session("paused", SessionStatus::Paused),
                      session("done", SessionStatus::Completed), session("stopped", SessionStatus::Terminated),
                      session("expired", SessionStatus::Expired), future})
        ASSERT_TRUE(store.create_session(std::move(s)).has_value());

    EXPECT_EQ(store.expire_sessions({"active", "paused", "done", "stopped", "expired", "future", "unknown", "active"},
                                    now)
                  .value(),
              2u);
    // Expiring a session stamps updated_at with the instant that was passed in.
    for (const char* id : {"active", "paused"}) {
        const Session s = *store.get_session(id).value();
        EXPECT_EQ(s.status, SessionStatus::Expired) << id;
        EXPECT_EQ(s.updated_at, now) << id;
    }
    // Closed sessions are left alone: the status and the 09:00 updated_at stay as they were.
    EXPECT_EQ(store.get_session("done").value()->status, SessionStatus::Completed);
    EXPECT_EQ(store.get_session("done").value()->updated_at, session("done").updated_at);
    EXPECT_EQ(store.get_session("future").value()->status, SessionStatus::Active);
    EXPECT_EQ(store.get_session("unknown").value(), std::nullopt);
}

// Letter case is ignored, but surrounding spaces are not trimmed, so " active" and "active " find
// nothing.
TEST(SessionStore, StatusListingIgnoresLetterCaseOnly) {
    InMemorySessionStore store;
    ASSERT_TRUE(store.create_session(session("s1", SessionStatus::Active)).has_value());
    ASSERT_TRUE(store.create_session(session("s2", SessionStatus::Paused)).has_value());

    struct Case {
        const char* status;
        std::size_t found;
    };
    for (const Case& c : {Case{"active", 1}, Case{"Active", 1}, Case{"ACTIVE", 1}, Case{" active", 0},
                          Case{"active ", 0}, Case{"expired", 0}})
        EXPECT_EQ(store.list_sessions_by_status(c.status).value().size(), c.found) << c.status;
}

// Creation times are s0 08:00, s1 09:30, s2 07:00, s3 09:45 and s4 08:30, so newest first gives
// s3, s1, s4, s0, s2. A limit of 2 yields s3 and s1 after sorting, not the first two inserted.
// Without an agent filter, "x" at 10:00 is the newest.
TEST(SessionStore, ListingIsNewestFirstAndLimitedAfterSorting) {
    InMemorySessionStore store;
    const char* created[] = {"2024-05-01T08:00:00Z", "2024-05-01T09:30:00Z", "2024-05-01T07:00:00Z",
                             "2024-05-01T09:45:00Z", "2024-05-01T08:30:00Z"};
    for (int i = 0; i < 5; ++i) {
        Session s = session("s" + std::to_string(i));
        s.created_at = at(created[i]);
        ASSERT_TRUE(store.create_session(std::move(s)).has_value());
    }
    Session elsewhere = session("x", SessionStatus::Active, "someone");
    elsewhere.created_at = at("2024-05-01T10:00:00Z");
    ASSERT_TRUE(store.create_session(elsewhere).has_value());

    EXPECT_EQ(ids_of(store.list_sessions("agent", 2).value()), (std::vector<std::string>{"s3", "s1"}));
    EXPECT_EQ(ids_of(store.list_sessions("agent", std::nullopt).value()),
              (std::vector<std::string>{"s3", "s1", "s4", "s0", "s2"}));
    EXPECT_TRUE(store.list_sessions("agent", 0).value().empty());
    EXPECT_EQ(ids_of(store.list_sessions(std::nullopt, 1).value()), std::vector<std::string>{"x"});
    EXPECT_EQ(store.list_sessions(std::nullopt, std::nullopt).value().size(), 6u);
}

// Each call returns the new count: 1, then 2. At the uint32 maximum the count stays put instead of
// wrapping to 0. Increments do not change updated_at.
TEST(SessionStore, ActionCountCountsUpAndStopsAtItsLargestValue) {
    InMemorySessionStore store;
    Session full = session("full");
    full.action_count = std::numeric_limits<std::uint32_t>::max();
    ASSERT_TRUE(store.create_session(session("fresh")).has_value());
    ASSERT_TRUE(store.create_session(full).has_value());

    EXPECT_EQ(store.increment_action_count("fresh").value(), 1u);
    EXPECT_EQ(store.increment_action_count("fresh").value(), 2u);
    EXPECT_EQ(store.increment_action_count("full").value(), std::numeric_limits<std::uint32_t>::max());
    EXPECT_EQ(store.get_session("fresh").value()->updated_at, session("fresh").updated_at);
}

// Events are ordered by ascending timestamp. tie-a and tie-b share 10:00 and keep their append
// order. A limit takes the oldest events first, and the session-id match is case-sensitive.
TEST(SessionStore, EventsComeOldestFirstWithTiesInAppendOrder) {
    InMemorySessionStore store;
    ASSERT_TRUE(store.append_event(event("late", "s1", at("2024-05-01T10:05:00Z"))).has_value());
    ASSERT_TRUE(store.append_event(event("tie-a", "s1", at("2024-05-01T10:00:00Z"))).has_value());
    ASSERT_TRUE(store.append_event(event("other", "s2", at("2024-05-01T09:00:00Z"))).has_value());
    ASSERT_TRUE(store.append_event(event("tie-b", "s1", at("2024-05-01T10:00:00Z"))).has_value());
    // Neither the session nor a unique event id is required.
    ASSERT_TRUE(store.append_event(event("tie-b", "s1", at("2024-05-01T10:10:00Z"))).has_value());

    EXPECT_EQ(ids_of(store.list_events("s1", std::nullopt).value()),
              (std::vector<std::string>{"tie-a", "tie-b", "late", "tie-b"}));
    EXPECT_EQ(ids_of(store.list_events("s1", 1).value()), std::vector<std::string>{"tie-a"});
    EXPECT_TRUE(store.list_events("s1", 0).value().empty());
    EXPECT_EQ(ids_of(store.list_events("s2", 5).value()), std::vector<std::string>{"other"});
    EXPECT_TRUE(store.list_events("S1", std::nullopt).value().empty());
}

// Editing the nested JSON, the tags or the event data in returned values does not reach the stored
// session or event.
TEST(SessionStore, HandsOutDeepCopies) {
    InMemorySessionStore store;
    Session given = session("s1");
    given.context = json::Object{{"parent_session_id", json::Value("s0")}};
    given.plan.emplace().steps = json::Object{{"1", json::Value("search")}};
    ASSERT_TRUE(store.create_session(given).has_value());
    SessionEvent logged = event("e1", "s1", at("2024-05-01T10:00:00Z"));
    logged.data = json::Array{json::Value(1)};
    ASSERT_TRUE(store.append_event(logged).has_value());

    auto copy = store.get_session("s1").value();
    copy->context.as_object().set("parent_session_id", json::Value("evil"));
    copy->plan->steps.set("2", json::Value("delete"));
    store.list_sessions(std::nullopt, std::nullopt).value().front().tags.push_back("x");
    store.list_events("s1", std::nullopt).value().front().data.as_array().clear();

    EXPECT_EQ(store.get_session("s1").value(), given);
    EXPECT_EQ(store.list_events("s1", std::nullopt).value().front(), logged);
}

}  // namespace
}  // namespace hm::storage
