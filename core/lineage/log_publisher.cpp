#include "core/lineage/log_publisher.hpp"

#include <string>

#include "core/lineage/payload_json.hpp"

namespace hm::lineage {

void LogPublisher::emit(const LineageEvent& event) {
    std::string text;
    text.reserve(128);
    // The text goes nowhere, and an unwritable payload is no reason to lose
    // the count, so the outcome is not looked at.
    (void)serialize_payload(event.payload, text);
    published_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace hm::lineage
