/*
 * Exercises the in-memory run-scope store with a TestClock that moves only when a test advances
 * it, so expiry depends on the clock's value at each call. Records are created with a params key,
 * a group key, an optional budget in seconds and an optional match key. The tests then check the
 * listings over those keys, the per-state counts, removal and sweeping. The index accessors show
 * that single removal leaves ids in the indexes while sweeping prunes them, and that listings skip
 * ids whose record is gone.
 */
#include "core/storage/in_memory_run_scope_store.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/uuid.hpp"
#include "tests/cpp/storage/test_clock.hpp"

namespace hm::storage {
namespace {

using testing::at;
using testing::TestClock;

// Keeps the store's order, so comparisons check ordering and not just membership.
std::vector<std::string> ids_of(const std::vector<RunScopeRecord>& records) {
    std::vector<std::string> ids;
    for (const RunScopeRecord& r : records) ids.push_back(r.id);
    return ids;
}

class RunScopeStoreTest : public ::testing::Test {
protected:
    // Fills in the fixed label "label", default limits and no note. A failed create is reported,
    // and an empty record is returned so that the test can continue.
    RunScopeRecord create(std::string params_key, std::string group_key, std::optional<std::int64_t> budget,
                          std::optional<std::string> match_key = std::nullopt) {
        RunScopeParams params;
        params.params_key = std::move(params_key);
        auto record = store.create(std::move(params), std::move(group_key), "label", RunScopeLimits{}, budget,
                                   std::move(match_key), std::nullopt);
        EXPECT_TRUE(record.has_value());
        return record.value_or(RunScopeRecord{});
    }

    TestClock clock;
    // The store receives the clock's closure, which shares the Instant, so advance_seconds in a
    // test is seen by the store at its next call.
    InMemoryRunScopeStore store{clock.clock()};
};

TEST_F(RunScopeStoreTest, EmptyStoreFindsNothing) {
    EXPECT_EQ(store.get("x").value(), std::nullopt);
    EXPECT_TRUE(store.list().value().empty());
    EXPECT_FALSE(store.remove("x").value());
    EXPECT_FALSE(store.invalidate("x").value());
    EXPECT_TRUE(store.list_unexpired_by_params_key("p").value().empty());
    EXPECT_TRUE(store.list_live_by_group_key("g").value().empty());
    EXPECT_TRUE(store.list_unexpired_by_match_key("m").value().empty());
    EXPECT_EQ(store.remove_by_params_key("p").value(), 0u);
    EXPECT_EQ(store.remove_by_group_key("g").value(), 0u);
    EXPECT_EQ(store.sweep_expired().value(), 0u);
    EXPECT_EQ(store.count_by_state().value(), RunScopeCounts{});
}

TEST_F(RunScopeStoreTest, CreateBuildsTheRecordFromItsArguments) {
    RunScopeParams params;
    params.params_key = "p";
    params.tools = {"search"};
    RunScopeLimits limits;
    limits.categories = {IntentCategory::custom("triage")};
    limits.max_actions = 5;
    auto record = store.create(params, "g", "label", limits, std::nullopt, "m", "note").value();

    // 36 characters is 32 hex digits plus four hyphens.
    EXPECT_EQ(record.id.size(), 36u);
    EXPECT_EQ(record.id, Uuid::parse(record.id).value().to_string());  // lower-case hyphenated
    EXPECT_EQ(record.id[14], '4');                                     // version 4
    EXPECT_EQ(record.params, params);
    EXPECT_EQ(record.group, (RunScopeGroup{.label = "label", .group_key = "g", .note = std::nullopt}));
    EXPECT_EQ(record.limits, limits);
    EXPECT_EQ(record.match_key, "m");
    EXPECT_EQ(record.note, "note");
    EXPECT_EQ(record.created_at, clock.now());
    EXPECT_FALSE(record.invalidated);
    EXPECT_EQ(store.get(record.id).value(), record);
    // A second create, even with the same keys, gets a different id.
    EXPECT_NE(create("p", "g", std::nullopt).id, record.id);
}

TEST_F(RunScopeStoreTest, BudgetSetsTheExpiry) {
    struct Case {
        std::optional<std::int64_t> budget;
        std::int64_t expected_seconds;
    };
    // Without a budget the expiry is 28,800 seconds (eight hours) after creation. Zero and
    // negative budgets are used as given, so the expiry can equal or come before the creation
    // time.
    for (const Case& c : {Case{std::nullopt, 28'800}, Case{0, 0}, Case{90, 90}, Case{-60, -60}}) {
        const RunScopeRecord record = create("p", "g", c.budget);
        EXPECT_EQ(record.expires_at, record.created_at.plus_seconds(c.expected_seconds)) << c.expected_seconds;
    }
}

// Adding the extreme int64 budgets would fall outside the representable years, so the expiry is
// clamped to the first or last instant of years 0000 to 9999. Only the far-future record is live.
TEST_F(RunScopeStoreTest, BudgetsPastTheRepresentableYearsAreClamped) {
    const RunScopeRecord forever = create("p", "g", std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(json::to_rfc3339_z(forever.expires_at), "9999-12-31T23:59:59Z");
    const RunScopeRecord ancient = create("p", "g", std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(json::to_rfc3339_z(ancient.expires_at), "0000-01-01T00:00:00Z");
    EXPECT_EQ(store.list_live_by_group_key("g").value().size(), 1u);
}

// Expired records leave the listings and are counted as expired, but get still finds them until a
// sweep deletes them.
TEST_F(RunScopeStoreTest, ZeroOrNegativeBudgetIsExpiredAtOnce) {
    const RunScopeRecord zero = create("p", "g", 0);
    const RunScopeRecord negative = create("p", "g", -5);

    EXPECT_TRUE(store.list_live_by_group_key("g").value().empty());
    EXPECT_TRUE(store.list_unexpired_by_params_key("p").value().empty());
    EXPECT_EQ(store.count_by_state().value(), (RunScopeCounts{.total = 2, .live = 0, .invalidated = 0, .expired = 2}));
    EXPECT_TRUE(store.get(zero.id).value().has_value());
    EXPECT_TRUE(store.get(negative.id).value().has_value());

    EXPECT_EQ(store.sweep_expired().value(), 2u);
    EXPECT_EQ(store.get(zero.id).value(), std::nullopt);
}

// Invalidation takes a record out of the live listing only. The unexpired listings depend on the
// expiry time alone, so they still return it.
TEST_F(RunScopeStoreTest, InvalidatedRecordIsUnexpiredButNotLive) {
    const RunScopeRecord record = create("p", "g", 60, "m");
    EXPECT_TRUE(store.invalidate(record.id).value());

    EXPECT_EQ(ids_of(store.list_unexpired_by_params_key("p").value()), std::vector<std::string>{record.id});
    EXPECT_EQ(ids_of(store.list_unexpired_by_match_key("m").value()), std::vector<std::string>{record.id});
    EXPECT_TRUE(store.list_live_by_group_key("g").value().empty());
    EXPECT_EQ(store.count_by_state().value(), (RunScopeCounts{.total = 1, .live = 0, .invalidated = 1, .expired = 0}));
}

// Invalidation does not check expiry: a record that expired at creation can still be invalidated.
TEST_F(RunScopeStoreTest, ExpiredRecordCanStillBeInvalidated) {
    const RunScopeRecord record = create("p", "g", 0);
    EXPECT_TRUE(store.invalidate(record.id).value());
    EXPECT_TRUE(store.get(record.id).value()->invalidated);
}

// Created at 10:00:00 with 60 seconds, it expires at 10:01:00. At 10:00:59 it is live; at exactly
// 10:01:00 every listing treats it as expired.
TEST_F(RunScopeStoreTest, ExpiryInstantItselfIsExpired) {
    const RunScopeRecord record = create("p", "g", 60, "m");
    clock.advance_seconds(59);
    EXPECT_EQ(store.list_live_by_group_key("g").value().size(), 1u);
    clock.advance_seconds(1);
    EXPECT_TRUE(store.list_live_by_group_key("g").value().empty());
    EXPECT_TRUE(store.list_unexpired_by_params_key("p").value().empty());
    EXPECT_TRUE(store.list_unexpired_by_match_key("m").value().empty());
    EXPECT_EQ(store.count_by_state().value().expired, 1u);
    EXPECT_TRUE(store.get(record.id).value().has_value());
}

// The fourth record, under other keys, shows that listings stay within their own key. The second
// remove of the same id reports false.
TEST_F(RunScopeStoreTest, IndexListingsFollowCreationOrderAndSkipRemovedIds) {
    const RunScopeRecord first = create("p", "g", 60);
    const RunScopeRecord second = create("p", "g", 60);
    const RunScopeRecord third = create("p", "g", 60);
    create("other", "other", 60);
    EXPECT_EQ(ids_of(store.list_live_by_group_key("g").value()),
              (std::vector<std::string>{first.id, second.id, third.id}));

    EXPECT_TRUE(store.remove(first.id).value());
    EXPECT_FALSE(store.remove(first.id).value());
    EXPECT_EQ(ids_of(store.list_live_by_group_key("g").value()), (std::vector<std::string>{second.id, third.id}));
    EXPECT_EQ(ids_of(store.list_unexpired_by_params_key("p").value()),
              (std::vector<std::string>{second.id, third.id}));
    // Removal leaves the index alone; readers skip the stale id.
    EXPECT_EQ(store.group_key_index_ids("g"), (std::vector<std::string>{first.id, second.id, third.id}));
}

// remove_by_group_key("g1") deletes a and b and leaves c, even though c shares "p1" with a. The
// stale ids stay in both indexes, yet the repeated removal counts 0 and the "p1" listing returns
// only c.
TEST_F(RunScopeStoreTest, RemovalByKeyGoesThroughTheIndexes) {
    const RunScopeRecord a = create("p1", "g1", 60);
    const RunScopeRecord b = create("p2", "g1", 60);
    const RunScopeRecord c = create("p1", "g2", 60);

    EXPECT_EQ(store.remove_by_group_key("g1").value(), 2u);
    EXPECT_EQ(ids_of(store.list().value()), std::vector<std::string>{c.id});
    EXPECT_EQ(ids_of(store.list_unexpired_by_params_key("p1").value()), std::vector<std::string>{c.id});
    EXPECT_EQ(store.params_key_index_ids("p1"), (std::vector<std::string>{a.id, c.id}));
    EXPECT_EQ(store.group_key_index_ids("g1"), (std::vector<std::string>{a.id, b.id}));
    EXPECT_EQ(store.remove_by_group_key("g1").value(), 0u);

    EXPECT_EQ(store.remove_by_params_key("p1").value(), 1u);
    EXPECT_TRUE(store.list().value().empty());
}

// Match keys compare exactly: "M" does not match "m", and a missing key matches nothing. An empty
// string is still a present key and matches a query for "".
TEST_F(RunScopeStoreTest, MatchKeyListingNeedsAPresentEqualKey) {
    const RunScopeRecord keyed = create("p", "g", 60, "m");
    create("p", "g", 60, "M");
    create("p", "g", 60, std::nullopt);
    create("p", "g", 60, "");

    EXPECT_EQ(ids_of(store.list_unexpired_by_match_key("m").value()), std::vector<std::string>{keyed.id});
    EXPECT_EQ(store.list_unexpired_by_match_key("").value().size(), 1u);
}

// The swept record goes at once. The record removed beforehand leaves the store but its id stays
// indexed, and a second sweep finds nothing.
TEST_F(RunScopeStoreTest, SweepRemovesExpiredRecordsAndPrunesTheirIds) {
    const RunScopeRecord expired = create("p", "g", 0);
    const RunScopeRecord live = create("p", "g", 60);
    const RunScopeRecord removed = create("p", "g", 60);
    ASSERT_TRUE(store.remove(removed.id).value());

    EXPECT_EQ(store.sweep_expired().value(), 1u);
    EXPECT_EQ(ids_of(store.list().value()), std::vector<std::string>{live.id});
    // Only the swept id leaves the indexes; the one removed earlier stays.
    EXPECT_EQ(store.params_key_index_ids("p"), (std::vector<std::string>{live.id, removed.id}));
    EXPECT_EQ(store.group_key_index_ids("g"), (std::vector<std::string>{live.id, removed.id}));
    EXPECT_EQ(store.sweep_expired().value(), 0u);

    // An index entry outlives the last of its ids.
    create("q", "h", 0);
    EXPECT_EQ(store.sweep_expired().value(), 1u);
    EXPECT_TRUE(store.params_key_index_ids("q").empty());
    EXPECT_TRUE(store.list_unexpired_by_params_key("q").value().empty());
}

// The state columns overlap: an invalidated record that has also expired counts in both. Live
// excludes every record in either state, so 1 + 2 + 2 exceeds the total of 4.
TEST_F(RunScopeStoreTest, CountsEachStateOnce) {
    create("p", "g", 60);                                            // live
    ASSERT_TRUE(store.invalidate(create("p", "g", 60).id).value());  // invalidated, unexpired
    create("p", "g", 0);                                             // expired
    ASSERT_TRUE(store.invalidate(create("p", "g", -1).id).value());  // invalidated and expired

    EXPECT_EQ(store.count_by_state().value(), (RunScopeCounts{.total = 4, .live = 1, .invalidated = 2, .expired = 2}));
}

// Changing what get and the listings return leaves the stored record unchanged.
TEST_F(RunScopeStoreTest, HandsOutCopies) {
    RunScopeParams params;
    params.params_key = "p";
    params.attributes["k"] = json::Value("v");
    const RunScopeRecord record = store.create(params, "g", "l", {}, 60, std::nullopt, std::nullopt).value();

    store.get(record.id).value()->params.attributes.clear();
    store.list_live_by_group_key("g").value().front().invalidated = true;
    EXPECT_EQ(store.get(record.id).value(), record);
}

}  // namespace
}  // namespace hm::storage
