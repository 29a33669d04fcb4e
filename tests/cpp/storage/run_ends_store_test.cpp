/*
 * Checks the in-memory run-ends store through the fixture's record and end_of shorthands. The
 * tests cover the earliest end kept per id, empty ids being left out, queries that combine run ids
 * and secondary ids, and has_run_ended looking only at run ids. Instants come from at(), so each
 * expected value is written as RFC 3339 text.
 */
#include "core/storage/in_memory_run_ends.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cpp/storage/run_ends_fixture.hpp"

namespace hm::storage {
namespace {

using testing::at;
using testing::RunEndsTest;

// Ends are recorded out of order: 10:00, then 09:00, then 11:00. Both the run-id lookup and the
// secondary-id lookup answer 09:00, so a later record never replaces an earlier one.
TEST_F(RunEndsTest, EachIdKeepsItsEarliestEnd) {
    record("r1", "s1", "2024-05-01T10:00:00Z");
    record("r1", "s1", "2024-05-01T09:00:00Z");
    record("r1", "s1", "2024-05-01T11:00:00Z");
    EXPECT_EQ(end_of({"r1"}), at("2024-05-01T09:00:00Z"));
    EXPECT_EQ(end_of({}, {"s1"}), at("2024-05-01T09:00:00Z"));
    EXPECT_TRUE(store->has_run_ended("r1"));
}

// An empty id is dropped on its own: the first record's secondary id "s1" is still kept with 10:00
// even though its run id is empty.
TEST_F(RunEndsTest, EmptyIdsAreNeverRecorded) {
    record("", "s1", "2024-05-01T10:00:00Z");
    record("r2", "", "2024-05-01T10:00:00Z");
    EXPECT_FALSE(store->has_run_ended(""));
    EXPECT_EQ(end_of({""}), std::nullopt);
    EXPECT_EQ(end_of({}, {""}), std::nullopt);
    EXPECT_EQ(end_of({}, {"s1"}), at("2024-05-01T10:00:00Z"));
}

TEST_F(RunEndsTest, QueryAnswersTheEarliestEndAcrossBothMaps) {
    record("r1", "s1", "2024-05-01T10:00:00Z");
    record("r2", std::nullopt, "2024-05-01T08:00:00Z");
    record("r3", "s3", "2024-05-01T09:30:00Z");

    struct Case {
        const char* name;
        std::vector<std::string> run_ids, secondary_ids;
        std::optional<Instant> expected;
    };
    // Traced example: {"r1"} with {"s3"} takes the earlier of 10:00 and 09:30, which is 09:30.
    // Unknown ids add nothing. The last three rows show that ids never match across the two maps
    // and that an empty query answers nullopt.
    const Case cases[] = {
        {"run id and an earlier secondary id", {"r1"}, {"s3"}, at("2024-05-01T09:30:00Z")},
        {"secondary id later than the run id", {"r2"}, {"s1"}, at("2024-05-01T08:00:00Z")},
        {"two run ids", {"r1", "r2"}, {}, at("2024-05-01T08:00:00Z")},
        {"only a secondary id", {}, {"s1"}, at("2024-05-01T10:00:00Z")},
        {"unknown ids beside a known one", {"nope", "r1"}, {"nope"}, at("2024-05-01T10:00:00Z")},
        {"nothing recorded under the ids", {"nope"}, {"nope"}, std::nullopt},
        {"a run id asked as a secondary id", {}, {"r1"}, std::nullopt},
        {"a secondary id asked as a run id", {"s1"}, {}, std::nullopt},
        {"empty query", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(end_of(c.run_ids, c.secondary_ids), c.expected) << c.name;
}

TEST_F(RunEndsTest, HasRunEndedLooksOnlyAtRunIds) {
    record("r1", "s1", "2024-05-01T10:00:00Z");
    EXPECT_TRUE(store->has_run_ended("r1"));
    EXPECT_FALSE(store->has_run_ended("s1"));
    EXPECT_FALSE(store->has_run_ended("r2"));
}

}  // namespace
}  // namespace hm::storage
