#include "core/authz/decision_events.hpp"

namespace hm::authz {

// Decision events are not recorded yet: the lineage publisher is wired in
// with the events themselves.
void emit_decision_event(const AuthzService& /*service*/, const AuthorizationRequest& /*request*/,
                         std::string_view /*execution_id*/, std::string_view /*reason*/) {}

}  // namespace hm::authz
