// Where lineage events go. Every operation runs to completion on the calling
// thread; the event is only borrowed for the call.
#pragma once

#include <string_view>

#include "core/models/authz_error.hpp"
#include "core/lineage/lineage_event.hpp"

namespace hm::lineage {

class LineagePublisher {
public:
    virtual ~LineagePublisher() = default;

    // Hands the event on. Reports nothing: a publisher absorbs its own failures.
    virtual void emit(const LineageEvent& event) = 0;

    // Names the publisher.
    [[nodiscard]] virtual std::string_view name() const noexcept = 0;

    // Emits the event and reports success. A publisher that can tell a failed
    // delivery overrides this to return the error.
    [[nodiscard]] virtual Result<void> publish(const LineageEvent& event) {
        emit(event);
        return {};
    }

protected:
    LineagePublisher() = default;
    LineagePublisher(const LineagePublisher&) = default;
    LineagePublisher& operator=(const LineagePublisher&) = default;
};

}  // namespace hm::lineage
