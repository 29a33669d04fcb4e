// Severing a run subtree: the root and every run below it are invalidated,
// and a log entry per root makes a repeated sever change nothing.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "core/json/uuid.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"

namespace hm::subagent {

struct SeverOutcome {
    struct Severed {
        std::uint64_t count;  // descendants on the sever's list, the root not counted
        bool from_log;        // the list came from an earlier sever of this root
        friend bool operator==(const Severed&, const Severed&) = default;
    };
    // The root is neither live nor invalidated, and was never severed.
    struct NotFound {
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };
    // The sever log could not be written. The in-memory registry never fails
    // so, but a caller reporting a sever has to say so when one does.
    struct LogWriteFailed {
        friend bool operator==(const LogWriteFailed&, const LogWriteFailed&) = default;
    };

    std::variant<Severed, NotFound, LogWriteFailed> result;

    // The outcome of a sever that happened, else null.
    [[nodiscard]] const Severed* severed() const noexcept { return std::get_if<Severed>(&result); }

    friend bool operator==(const SeverOutcome&, const SeverOutcome&) = default;
};

// The live runs below the root, breadth first (the root excluded; within one
// level in registration order). The walk passes through invalidated runs, so
// a live run below a dead one is still found; each handle is taken once.
[[nodiscard]] std::vector<Uuid> collect_descendants(const RunHandleRegistry& registry, const Uuid& root);

// Invalidates the root's live descendants (ParentHandleInvalidated), then the
// root (SeverSubtree), and logs the list as a completed sever. Handles that
// were invalidated before keep their earlier record. A root whose sever is
// logged as completed is not severed again; one logged but not completed is
// resumed with its logged list. The list is logged, as unfinished, before
// the first invalidation, so severs of one root running at once all work
// from the first list logged and answer the same count. A run spawned below
// the root after its descendants were listed is not covered.
SeverOutcome sever_handle_subtree(RunHandleRegistry& registry, const Uuid& root);

}  // namespace hm::subagent
