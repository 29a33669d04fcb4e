// Deadline arithmetic that stays within the dates the engine can read back.
#pragma once

#include <cstdint>
#include <optional>

#include "core/json/datetime.hpp"

namespace hm::subagent {

// The last nanosecond of year 262143, the latest instant the date-time reader
// accepts. A deadline past it could be written but never read back.
[[nodiscard]] Instant latest_representable_instant() noexcept;

// `start` plus `seconds`, or nothing when the sum passes the latest
// representable instant.
[[nodiscard]] std::optional<Instant> checked_add_seconds(Instant start, std::uint64_t seconds) noexcept;

}  // namespace hm::subagent
