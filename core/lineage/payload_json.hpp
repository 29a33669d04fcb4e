// The JSON form of lineage payloads: one compact object per payload, its
// members in declaration order, with no member for the kind and nothing of
// the event header.
#pragma once

#include <string>

#include "core/models/authz_error.hpp"
#include "core/lineage/event_payload.hpp"

namespace hm::lineage {

// Appends the payload's object to `out`. Fails only for a date-time member
// that names no time of day; `out` is then left as it was.
[[nodiscard]] Result<void> serialize_payload(const EventPayload& payload, std::string& out);

// The payload's object as a new text.
[[nodiscard]] Result<std::string> payload_json(const EventPayload& payload);

}  // namespace hm::lineage
