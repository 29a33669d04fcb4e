// Shared pieces of the service tests: a publisher that keeps every event it
// is handed, and a policy record made from an id and its Cedar text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/models/policy.hpp"
#include "core/lineage/lineage_publisher.hpp"

namespace hm::authz::testing {

class RecordingPublisher final : public lineage::LineagePublisher {
public:
    void emit(const lineage::LineageEvent& event) override { events.push_back(event); }
    [[nodiscard]] std::string_view name() const noexcept override { return "recording"; }
    std::vector<lineage::LineageEvent> events;
};

// An active policy named by its id.
[[nodiscard]] inline Policy named_policy(std::string id, std::string code) {
    Policy p;
    p.id = std::move(id);
    p.name = p.id;
    p.code = std::move(code);
    return p;
}

}  // namespace hm::authz::testing
