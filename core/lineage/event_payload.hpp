// The payload of a lineage event: one alternative per EventKind, at the
// index of the kind's value, so an event's kind is always its payload's.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <variant>

#include "core/lineage/event_kind.hpp"
#include "core/lineage/governance_payloads.hpp"
#include "core/lineage/observed_payloads.hpp"

namespace hm::lineage {

using EventPayload = std::variant<
    ExecutionStarted, ToolCallObserved, ApiRequestObserved, PolicyDecisionMade, AgentSpawnObserved,
    ExecutionCompleted, ExecutionFailed, PlanObserved, TlsTerminateObserved, TlsHandlingUnavailable,
    CaChainRotated, ExecutionQuarantined, ExecutionResumed, LlmCallInterrupted, ConnectTunnelKilled,
    IntentInferredObserved, ScopeViolationObserved, UngovernedRequestObserved, AuditRecordObserved,
    AgentTrustRevokeRequested, GovernanceEscalationRaised, GovernancePolicyObserved, GovernanceScopeAttenuated,
    GovernanceSubtreeSevered, RunUnattributedObserved, ExternalEnforcementObserved, ExternalIngestGapObserved>;

static_assert(std::variant_size_v<EventPayload> == kEventKindCount);
static_assert([]<std::size_t... I>(std::index_sequence<I...>) {
    return ((static_cast<std::size_t>(std::variant_alternative_t<I, EventPayload>::event_kind) == I) && ...);
}(std::make_index_sequence<kEventKindCount>{}), "each payload must sit at the index of its kind");

[[nodiscard]] inline EventKind kind_of(const EventPayload& payload) noexcept {
    return static_cast<EventKind>(payload.index());
}

// The payload of `kind` with every member empty, zero or absent; nothing for
// a value outside the 27 kinds.
[[nodiscard]] std::optional<EventPayload> empty_payload(EventKind kind);

}  // namespace hm::lineage
