// The in-process publisher: writes each event's payload as JSON, counts the
// event and sends nothing anywhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "core/lineage/lineage_publisher.hpp"

namespace hm::lineage {

class LogPublisher final : public LineagePublisher {
public:
    LogPublisher() = default;
    LogPublisher(const LogPublisher&) = delete;
    LogPublisher& operator=(const LogPublisher&) = delete;

    // Counts the event even when its payload cannot be written.
    void emit(const LineageEvent& event) override;
    [[nodiscard]] std::string_view name() const noexcept override { return "log"; }

    // Events handed to emit so far.
    [[nodiscard]] std::uint64_t published() const noexcept { return published_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> published_{0};
};

}  // namespace hm::lineage
