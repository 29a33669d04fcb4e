/*
 * Builds lineage events. Each constructor starts from fresh_event, which draws the event id and
 * stamps the emission time, and then sets or fills the payload. The other methods fill header
 * fields from a source name or from caller claims.
 */
#include "core/lineage/lineage_event.hpp"

#include <utility>

#include "core/json/uuid.hpp"

namespace hm::lineage {
namespace {

// A header with a new event id, emitted now, and the default payload. Built
// inside the result, which is returned by name, so the large event is never
// moved on the way out.
Result<LineageEvent> fresh_event(std::string execution_id, std::string agent_id) {
    Result<LineageEvent> event{std::in_place};
    // Uuid::new_v4 can fail. The whole result then becomes the error, so a caller must check it
    // before touching any field.
    if (auto uuid = Uuid::new_v4()) {
        event->event_id = uuid->prefixed_text("evt_");
        event->execution_id = std::move(execution_id);
        event->agent_id = std::move(agent_id);
        event->emitted_at = Instant::now();
    } else {
        event = std::unexpected(AuthzError(ErrorKind::Internal, "cannot generate an event id: " + uuid.error()));
    }
    return event;
}

}  // namespace

Result<LineageEvent> LineageEvent::create(std::string execution_id, std::string agent_id, EventPayload payload) {
    auto event = fresh_event(std::move(execution_id), std::move(agent_id));
    if (event) event->payload = std::move(payload);
    return event;
}

// An unknown kind, such as 27, has no empty payload and fails as Internal before any id is drawn.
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
    auto event = fresh_event(std::move(execution_id), std::move(agent_id));
    if (event) {
        // emplace swaps the default payload for a fresh PolicyDecisionMade and returns it, so only
        // the four texts are set and every optional member stays absent.
        auto& payload = event->payload.emplace<PolicyDecisionMade>();
        payload.principal = std::move(principal);
        payload.action = std::move(action);
        payload.resource = std::move(resource);
        payload.decision = std::move(decision);
    }
    return event;
}

void LineageEvent::set_source(std::string source) {
    // emplace discards any earlier metadata, so a second call replaces the source instead of
    // adding to it.
    metadata.emplace().append_unique("source", std::move(source));
}

void LineageEvent::copy_claims(const CallerClaims& claims) {
    // Subject, groups and entitlements are copied only when the subject has an issuer. An empty
    // entitlement list leaves claims_entitlements absent, which keeps it from ever holding an
    // empty list.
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
