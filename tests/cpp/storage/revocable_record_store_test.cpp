/*
 * Exercises InMemoryRevocableRecordStore: records keyed by id, each with a group key, a match key,
 * an optional expiry, and revoke and last-used stamps. The fixture gives the store its TestClock,
 * starting at 10:00, so activity checks and stamps use that clock. A record is active while it is
 * not revoked and its expiry is not before now. The unfiltered group listing and get still return
 * expired records. Saving an existing id replaces the record, and results are copies.
 */
#include "core/storage/in_memory_revocable_record_store.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/storage/test_clock.hpp"

namespace hm::storage {
namespace {

using testing::at;
using testing::TestClock;

// By default the record uses group "g" and match "m", and it has no expiry, which the activity
// test shows counts as never expiring.
RevocableRecord record(std::string id, std::string group_key = "g", std::string match_key = "m",
                       std::optional<Instant> expires_at = std::nullopt) {
    RevocableRecord r;
    r.id = std::move(id);
    r.group_key = std::move(group_key);
    r.match_key = std::move(match_key);
    r.expires_at = expires_at;
    return r;
}

std::vector<std::string> sorted_ids(const std::vector<RevocableRecord>& records) {
    std::vector<std::string> ids;
    for (const RevocableRecord& r : records) ids.push_back(r.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The clock is declared before the store so it is built first, because members are initialized in
// declaration order and the store takes clock.clock().
class RevocableRecordStoreTest : public ::testing::Test {
protected:
    // The ASSERT fails the test, but a fatal failure in a helper returns only from the helper.
    void save(RevocableRecord r) { ASSERT_TRUE(store.save(std::move(r)).has_value()); }

    TestClock clock{at("2024-05-01T10:00:00Z")};
    InMemoryRevocableRecordStore store{clock.clock()};
};

TEST_F(RevocableRecordStoreTest, EmptyStoreFindsNothing) {
    EXPECT_EQ(store.get("r").value(), std::nullopt);
    EXPECT_TRUE(store.list_active().value().empty());
    EXPECT_TRUE(store.list_by_group_key("g").value().empty());
    EXPECT_TRUE(store.list_active_by_group_key("g").value().empty());
    EXPECT_TRUE(store.list_active_by_match_key("m").value().empty());
    // Revoking an unknown id returns false, while touching one still succeeds. Removing an unused
    // group reports 0 removed.
    EXPECT_FALSE(store.revoke("r", "why").value());
    EXPECT_TRUE(store.touch("r").has_value());
    EXPECT_EQ(store.remove_by_group_key("g").value(), 0u);
    EXPECT_TRUE(store.list_by_group_key("g").value().empty());
}

TEST_F(RevocableRecordStoreTest, ActiveUntilPastItsExpiryOrRevoked) {
    // Trace: "at-now" expires exactly at 10:00 and stays active. "past" expired a millisecond
    // earlier and drops from the active listings only. "elsewhere" shows up only in the listing
    // with no key filter.
    save(record("at-now", "g", "m", clock.now()));
    save(record("past", "g", "m", at("2024-05-01T09:59:59.999Z")));
    save(record("never", "g", "m"));
    save(record("elsewhere", "h", "n"));

    EXPECT_EQ(sorted_ids(store.list_active().value()), (std::vector<std::string>{"at-now", "elsewhere", "never"}));
    EXPECT_EQ(sorted_ids(store.list_active_by_group_key("g").value()), (std::vector<std::string>{"at-now", "never"}));
    EXPECT_EQ(sorted_ids(store.list_active_by_match_key("m").value()), (std::vector<std::string>{"at-now", "never"}));
    EXPECT_EQ(sorted_ids(store.list_by_group_key("g").value()), (std::vector<std::string>{"at-now", "never", "past"}));
    EXPECT_TRUE(store.get("past").value().has_value());

    EXPECT_TRUE(store.revoke("never", "leaked").value());
    EXPECT_EQ(sorted_ids(store.list_active_by_group_key("g").value()), std::vector<std::string>{"at-now"});
}

// A second revoke returns true again and overwrites the first. The reason becomes a present empty
// string, not nullopt, and revoked_at becomes the time 5 seconds later.
TEST_F(RevocableRecordStoreTest, RevokingAgainOverwritesTimeAndReason) {
    save(record("r"));
    EXPECT_TRUE(store.revoke("r", "first").value());
    clock.advance_seconds(5);
    EXPECT_TRUE(store.revoke("r", "").value());

    const RevocableRecord stored = *store.get("r").value();
    EXPECT_TRUE(stored.revoked);
    EXPECT_EQ(stored.revoke_reason, std::optional<std::string>(""));
    EXPECT_EQ(stored.revoked_at, clock.now());
}

// Touch sets last_used_at on a revoked record too.
TEST_F(RevocableRecordStoreTest, TouchStampsUseWhateverTheState) {
    save(record("r"));
    ASSERT_TRUE(store.revoke("r", "done").value());
    clock.advance_seconds(30);
    ASSERT_TRUE(store.touch("r").has_value());
    EXPECT_EQ(store.get("r").value()->last_used_at, clock.now());
}

// Saving over a revoked record clears the revoked state, so "r" is active again with its new group
// and scopes.
TEST_F(RevocableRecordStoreTest, SaveReplacesTheWholeRecord) {
    save(record("r"));
    ASSERT_TRUE(store.revoke("r", "oops").value());
    RevocableRecord fresh = record("r", "g2");
    fresh.scopes = {"read"};
    save(fresh);

    EXPECT_EQ(store.get("r").value(), fresh);
    EXPECT_EQ(sorted_ids(store.list_active().value()), std::vector<std::string>{"r"});
}

// The return value is the number of records removed from the group, here 3 of the 4.
TEST_F(RevocableRecordStoreTest, RemoveByGroupKeyRemovesOnlyThatGroup) {
    for (const char* id : {"a", "b", "c"}) save(record(id, "g"));
    save(record("d", "h"));

    EXPECT_EQ(store.remove_by_group_key("g").value(), 3u);
    EXPECT_EQ(sorted_ids(store.list_active().value()), std::vector<std::string>{"d"});
}

TEST_F(RevocableRecordStoreTest, HandsOutCopies) {
    RevocableRecord given = record("r");
    given.scopes = {"read"};
    save(given);
    // Editing the scopes of a fetched copy, or the flag of a listed copy, must leave the stored
    // record equal to the one saved.
    store.get("r").value()->scopes.clear();
    store.list_active().value().front().revoked = true;
    EXPECT_EQ(store.get("r").value(), given);
}

}  // namespace
}  // namespace hm::storage
