/*
 * Gives each session status its lower-case text name.
 */
#include "core/models/session.hpp"

namespace hm {

std::string_view session_status_text(SessionStatus status) noexcept {
    switch (status) {
        case SessionStatus::Created: return "created";
        case SessionStatus::Planning: return "planning";
        case SessionStatus::Active: return "active";
        case SessionStatus::Completed: return "completed";
        case SessionStatus::Terminated: return "terminated";
        case SessionStatus::Expired: return "expired";
        case SessionStatus::Paused: return "paused";
    }
    // A value outside the enumeration, which no case handles, falls through to "created".
    return "created";
}

}  // namespace hm
