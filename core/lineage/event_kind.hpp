// The kinds of lineage events. A kind's value is also the index of its
// payload in EventPayload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace hm::lineage {

enum class EventKind : std::uint8_t {
    ExecutionStarted = 0,
    ToolCallObserved = 1,
    ApiRequestObserved = 2,
    PolicyDecisionMade = 3,
    AgentSpawnObserved = 4,
    ExecutionCompleted = 5,
    ExecutionFailed = 6,
    PlanObserved = 7,
    TlsTerminateObserved = 8,
    TlsHandlingUnavailable = 9,
    CaChainRotated = 10,
    ExecutionQuarantined = 11,
    ExecutionResumed = 12,
    LlmCallInterrupted = 13,
    ConnectTunnelKilled = 14,
    IntentInferredObserved = 15,
    ScopeViolationObserved = 16,
    UngovernedRequestObserved = 17,
    AuditRecordObserved = 18,
    AgentTrustRevokeRequested = 19,
    GovernanceEscalationRaised = 20,
    GovernancePolicyObserved = 21,
    GovernanceScopeAttenuated = 22,
    GovernanceSubtreeSevered = 23,
    RunUnattributedObserved = 24,
    ExternalEnforcementObserved = 25,
    ExternalIngestGapObserved = 26,
};

inline constexpr std::size_t kEventKindCount = 27;

// "execution_started", ...: the payload JSON carries no kind, so this text
// is how a kind is named outside the record.
[[nodiscard]] std::string_view event_kind_name(EventKind kind) noexcept;

}  // namespace hm::lineage
