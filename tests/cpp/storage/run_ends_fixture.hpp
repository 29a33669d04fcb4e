// A fresh in-memory run-ends store with shorthands for recording and asking.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/storage/in_memory_run_ends.hpp"
#include "tests/cpp/storage/test_clock.hpp"

namespace hm::storage::testing {

// gtest builds a new fixture object for each test, so every test starts with its own empty store.
class RunEndsTest : public ::testing::Test {
protected:
    // If the store refuses the end, ASSERT_TRUE fails the test but returns only from this helper,
    // so the rest of the test body still runs.
    void record(std::string run_id, std::optional<std::string> secondary_id, std::string_view ended_at) {
        ASSERT_TRUE(store->record_run_end(RunEnd{std::move(run_id), std::move(secondary_id), at(ended_at)}));
    }
    // Returns the inner optional. A store error is reported by the EXPECT and then folded into
    // nullopt, so it also reads as "nothing recorded". Secondary ids default to none.
    std::optional<Instant> end_of(std::vector<std::string> run_ids, std::vector<std::string> secondary_ids = {}) {
        auto found = store->run_end_of(RunEndQuery{std::move(run_ids), std::move(secondary_ids)});
        EXPECT_TRUE(found.has_value());
        return found.value_or(std::nullopt);
    }

    // Typed as the RunEndsStore interface, so tests reach the in-memory store only through that
    // interface's calls.
    std::shared_ptr<RunEndsStore> store = std::make_shared<InMemoryRunEnds>();
};

}  // namespace hm::storage::testing
