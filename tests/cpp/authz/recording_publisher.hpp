// A publisher that keeps every event it is handed, for tests to inspect.
#pragma once

#include <string_view>
#include <vector>

#include "lineage/lineage_publisher.hpp"

namespace hm::authz::testing {

class RecordingPublisher final : public lineage::LineagePublisher {
public:
    void emit(const lineage::LineageEvent& event) override { events.push_back(event); }
    [[nodiscard]] std::string_view name() const noexcept override { return "recording"; }
    std::vector<lineage::LineageEvent> events;
};

}  // namespace hm::authz::testing
