// What the registry knows about one run handle id.
#pragma once

#include <variant>

#include "core/subagent_attenuation/invalidation.hpp"
#include "core/subagent_attenuation/run_handle.hpp"

namespace hm::subagent {

struct RunHandleLookup {
    struct Live {
        RunHandle handle;  // a copy; changing it changes nothing in the registry
        friend bool operator==(const Live&, const Live&) = default;
    };
    struct Invalidated {
        InvalidationRecord record;
        friend bool operator==(const Invalidated&, const Invalidated&) = default;
    };
    // The registry cannot tell; callers fail closed.
    struct Unavailable {
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct NotFound {
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };

    std::variant<Live, Invalidated, Unavailable, NotFound> answer;

    // The handle when live, else null.
    [[nodiscard]] const RunHandle* live() const noexcept {
        const auto* live = std::get_if<Live>(&answer);
        return live ? &live->handle : nullptr;
    }
    // The record when invalidated, else null.
    [[nodiscard]] const InvalidationRecord* invalidated() const noexcept {
        const auto* invalidated = std::get_if<Invalidated>(&answer);
        return invalidated ? &invalidated->record : nullptr;
    }
    [[nodiscard]] bool unavailable() const noexcept { return std::holds_alternative<Unavailable>(answer); }
    [[nodiscard]] bool not_found() const noexcept { return std::holds_alternative<NotFound>(answer); }

    friend bool operator==(const RunHandleLookup&, const RunHandleLookup&) = default;
};

}  // namespace hm::subagent
