// A clock that stands still until a test moves it, shared between the test
// and the store it was handed to.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "core/json/datetime.hpp"
#include "core/storage/clock.hpp"

namespace hm::storage::testing {

// The instant written as RFC 3339 text; the test fails on a typo.
inline Instant at(std::string_view text) {
    auto parsed = json::parse_datetime(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(Instant{});
}

class TestClock {
public:
    explicit TestClock(Instant start = at("2024-05-01T10:00:00Z")) : now_(std::make_shared<Instant>(start)) {}

    [[nodiscard]] Clock clock() const {
        return [now = now_] { return *now; };
    }
    [[nodiscard]] Instant now() const { return *now_; }
    void set(Instant t) { *now_ = t; }
    void advance_seconds(std::int64_t seconds) { *now_ = now_->plus_seconds(seconds); }

private:
    std::shared_ptr<Instant> now_;
};

}  // namespace hm::storage::testing
