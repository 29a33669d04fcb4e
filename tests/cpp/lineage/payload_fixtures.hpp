// Shared values for the lineage tests.
#pragma once

#include <string_view>

#include "core/json/datetime.hpp"
#include "core/json/uuid.hpp"

namespace hm::lineage::testing {

// The parse result is dereferenced unchecked, so these helpers are only for well-formed literals
// in tests.
inline Instant at(std::string_view text) { return *json::parse_datetime(text); }
inline Uuid uuid(std::string_view text) { return *Uuid::parse(text); }

// Both are lower-case version-4 UUIDs; the payload tests expect them to be written back in exactly
// this form.
inline constexpr std::string_view kUuidA = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
inline constexpr std::string_view kUuidB = "11111111-2222-4333-8444-555555555555";

}  // namespace hm::lineage::testing
