#include "core/lineage/lineage_event.hpp"

#include <utility>

#include "core/json/uuid.hpp"

namespace hm::lineage {
namespace {

Result<std::string> new_event_id() {
    auto uuid = Uuid::new_v4();
    if (!uuid) return std::unexpected(AuthzError(ErrorKind::Internal, "cannot generate an event id: " + uuid.error()));
    std::string id = "evt_";
    uuid->append_to(id);
    return id;
}

}  // namespace

Result<LineageEvent> LineageEvent::create(std::string execution_id, std::string agent_id, EventPayload payload) {
    auto event_id = new_event_id();
    if (!event_id) return std::unexpected(std::move(event_id.error()));
    LineageEvent event;
    event.event_id = std::move(*event_id);
    event.execution_id = std::move(execution_id);
    event.agent_id = std::move(agent_id);
    event.payload = std::move(payload);
    event.emitted_at = Instant::now();
    return event;
}

Result<LineageEvent> LineageEvent::create(EventKind kind, std::string execution_id, std::string agent_id) {
    auto payload = empty_payload(kind);
    if (!payload) {
        return std::unexpected(AuthzError(ErrorKind::Internal,
                                          "unknown lineage event kind " + std::to_string(static_cast<int>(kind))));
    }
    return create(std::move(execution_id), std::move(agent_id), std::move(*payload));
}

Result<LineageEvent> LineageEvent::policy_decision_made(std::string execution_id, std::string agent_id,
                                                        std::string principal, std::string action,
                                                        std::string resource, std::string decision) {
    PolicyDecisionMade payload;
    payload.principal = std::move(principal);
    payload.action = std::move(action);
    payload.resource = std::move(resource);
    payload.decision = std::move(decision);
    return create(std::move(execution_id), std::move(agent_id), std::move(payload));
}

void LineageEvent::set_source(std::string source) {
    json::Object object;
    object.append_unique("source", std::move(source));
    metadata = std::move(object);
}

void LineageEvent::copy_claims(const CallerClaims& claims) {
    if (claims.subject && claims.subject->issuer) {
        claims_subject = ClaimsSubject{*claims.subject->issuer, claims.subject->subject};
        claims_list = claims.groups;
        if (!claims.entitlements.empty()) claims_entitlements = claims.entitlements;
    }
    if (claims.session_ref) claims_text = claims.session_ref;
    if (claims.extra) claims_record = claims.extra;
}

std::string governance_source(std::string_view effect_name) {
    std::string source(kAuthzSource);
    source += '.';
    source += effect_name;
    return source;
}

}  // namespace hm::lineage
