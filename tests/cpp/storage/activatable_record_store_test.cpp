/*
 * Tests InMemoryActivatableRecordStore against a TestClock fixed at one start instant and moved
 * forward by hand. Expiry checks and the revocation and last-use times all come from that clock.
 * Each test saves records through the fixture, then checks listing, lookup by key, revoke and
 * touch. Every call returns a result that the tests unwrap with value().
 */
#include "core/storage/in_memory_activatable_record_store.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/storage/test_clock.hpp"

namespace hm::storage {
namespace {

using testing::at;
using testing::TestClock;

// The defaults give every record the same lookup and match keys and a default creation time.
ActivatableRecord record(std::string id, std::string lookup_key = "l", std::string match_key = "m",
                         Instant created_at = {}) {
    ActivatableRecord r;
    r.id = std::move(id);
    r.lookup_key = std::move(lookup_key);
    r.match_key = std::move(match_key);
    r.created_at = created_at;
    return r;
}

std::vector<std::string> ids_of(const std::vector<ActivatableRecord>& records) {
    std::vector<std::string> ids;
    for (const ActivatableRecord& r : records) ids.push_back(r.id);
    return ids;
}

std::vector<std::string> sorted_ids(const std::vector<ActivatableRecord>& records) {
    auto ids = ids_of(records);
    std::sort(ids.begin(), ids.end());
    return ids;
}

class ActivatableRecordStoreTest : public ::testing::Test {
protected:
    // Each save must succeed; a failure aborts the test right here.
    void save(ActivatableRecord r) { ASSERT_TRUE(store.save(std::move(r)).has_value()); }

    TestClock clock{at("2024-05-01T10:00:00Z")};
    // The store reads time from this test clock, so advance_seconds moves the store's sense of
    // now.
    InMemoryActivatableRecordStore store{clock.clock()};
};

TEST_F(ActivatableRecordStoreTest, EmptyStoreFindsNothing) {
    EXPECT_TRUE(store.list_active().value().empty());
    EXPECT_TRUE(store.list_active_by_match_key("m").value().empty());
    EXPECT_TRUE(store.list_newest_first().value().empty());
    EXPECT_EQ(store.find_by_lookup_key("l").value(), std::nullopt);
    // Revoking an unknown id reports false, while touching one still succeeds and creates nothing.
    EXPECT_FALSE(store.revoke("r", "why").value());
    EXPECT_TRUE(store.touch("r").has_value());
    EXPECT_TRUE(store.list_newest_first().value().empty());
}

TEST_F(ActivatableRecordStoreTest, ExpiryInstantItselfIsStillActive) {
    ActivatableRecord at_now = record("at-now");
    at_now.expires_at = clock.now();
    ActivatableRecord past = record("past");
    past.expires_at = at("2024-05-01T09:59:59Z");
    save(at_now);
    save(past);
    save(record("never"));

    // A record expiring exactly now is still active, and one with no expiry never expires.
    EXPECT_EQ(sorted_ids(store.list_active().value()), (std::vector<std::string>{"at-now", "never"}));
    clock.advance_seconds(1);
    // One second later the at-now record has expired and drops out.
    EXPECT_EQ(sorted_ids(store.list_active_by_match_key("m").value()), std::vector<std::string>{"never"});
}

TEST_F(ActivatableRecordStoreTest, RevokedRecordLeavesTheActiveListingsOnly) {
    save(record("r", "key"));
    EXPECT_TRUE(store.revoke("r", "compromised").value());

    EXPECT_TRUE(store.list_active().value().empty());
    EXPECT_TRUE(store.list_active_by_match_key("m").value().empty());
    // A revoked record leaves the active listings but still shows in list_newest_first and in
    // lookup.
    EXPECT_EQ(ids_of(store.list_newest_first().value()), std::vector<std::string>{"r"});
    const auto found = store.find_by_lookup_key("key").value();
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->active);
    EXPECT_EQ(found->revoke_reason, "compromised");
    EXPECT_EQ(found->revoked_at, clock.now());
    // Lookup by key is case-sensitive.
    EXPECT_EQ(store.find_by_lookup_key("KEY").value(), std::nullopt);

    clock.advance_seconds(10);
    ASSERT_TRUE(store.touch("r").has_value());
    // touch sets last_used_at from the clock, even for a revoked record.
    EXPECT_EQ(store.find_by_lookup_key("key").value()->last_used_at, clock.now());

    // Saving it active again brings it back.
    save(record("r", "key"));
    EXPECT_EQ(ids_of(store.list_active().value()), std::vector<std::string>{"r"});
}

// Eleven records share a lookup key, saved out of id order and among records
// the lookup must pass over; each step changes the store, then the key must
// name the earliest saved of them that still carries it.
TEST_F(ActivatableRecordStoreTest, SharedLookupKeyFindsTheFirstSaved) {
    // Each record saved under the key is followed by one under "other", so the lookup must skip
    // records that do not match.
    for (std::string id : {"r07", "r03", "r11", "r01", "r09", "r05", "r10", "r02", "r08", "r04", "r06"}) {
        save(record(id, "key"));
        save(record(id + "-other", "other"));
    }

    // A named change to the store and the id the key must then find.
    struct Step {
        const char* what;
        std::function<void(InMemoryActivatableRecordStore&)> change;
        const char* expected_id;
    };
    const Step steps[] = {
        {"as saved", [](InMemoryActivatableRecordStore&) {}, "r07"},
        {"the first revoked is still found",
         [](InMemoryActivatableRecordStore& s) { ASSERT_TRUE(s.revoke("r07", "compromised").value()); }, "r07"},
        {"the first saved again keeps its place",
         [](InMemoryActivatableRecordStore& s) { ASSERT_TRUE(s.save(record("r07", "key")).has_value()); }, "r07"},
        {"the first saved under another key",
         [](InMemoryActivatableRecordStore& s) { ASSERT_TRUE(s.save(record("r07", "elsewhere")).has_value()); },
         "r03"},
        {"saved back under the key, it has its place again",
         [](InMemoryActivatableRecordStore& s) { ASSERT_TRUE(s.save(record("r07", "key")).has_value()); }, "r07"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(store);
        const auto found = store.find_by_lookup_key("key").value();
        // An empty result becomes nullopt, so a missing record fails the comparison instead of
        // being dereferenced.
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, step.expected_id);
    }
}

TEST_F(ActivatableRecordStoreTest, NewestFirstOrdersByCreationTime) {
    save(record("ten", "a", "m", at("2024-05-01T10:00:00Z")));
    save(record("twelve", "b", "m", at("2024-05-01T12:00:00Z")));
    save(record("eleven", "c", "m", at("2024-05-01T11:00:00Z")));

    // The order follows created_at, not the order of saving.
    EXPECT_EQ(ids_of(store.list_newest_first().value()), (std::vector<std::string>{"twelve", "eleven", "ten"}));
}

TEST_F(ActivatableRecordStoreTest, HandsOutCopies) {
    ActivatableRecord given = record("r");
    given.scopes = {"read"};
    save(given);
    store.find_by_lookup_key("l").value()->scopes.clear();
    store.list_newest_first().value().front().active = false;
    // Clearing scopes and clearing active on the returned values leave the stored record as it was
    // saved.
    EXPECT_EQ(store.find_by_lookup_key("l").value(), given);
}

}  // namespace
}  // namespace hm::storage
