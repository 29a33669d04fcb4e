// Why and when run handles stopped being usable: the record of one handle's
// invalidation and the record of one sever of a run subtree.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/uuid.hpp"

namespace hm::subagent {

enum class InvalidationReason : std::uint8_t {
    ScopeAttenuationViolation = 0,
    OutOfScopeToolCall = 1,
    TimeBudgetExceeded = 2,
    ParentHandleInvalidated = 3,  // a descendant of a severed handle
    CrossTenantSpawnForbidden = 4,
    OperatorKill = 5,
    SeverSubtree = 6,  // the root of a sever
};

// "scope_attenuation_violation", ...: the text in refusal codes and events.
[[nodiscard]] std::string_view as_str(InvalidationReason reason) noexcept;
std::ostream& operator<<(std::ostream& out, InvalidationReason reason);

struct InvalidationRecord {
    InvalidationReason reason;
    Instant invalidated_at;

    friend bool operator==(const InvalidationRecord&, const InvalidationRecord&) = default;
};

// What a sever of the subtree below one root did. `completed` is false only
// for a sever recorded before its invalidations ran, which is then resumed
// with the same list.
struct SeverRecord {
    std::vector<Uuid> descendants;  // the descendants invalidated, in walk order
    bool completed = false;

    friend bool operator==(const SeverRecord&, const SeverRecord&) = default;
};

}  // namespace hm::subagent
