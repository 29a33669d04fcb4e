// Payloads of the event kinds that other components of the lineage format
// produce; this engine builds none of them but writes them all the same.
// Members are declared in the order their JSON forms write them; an absent
// optional is left out, and so is a list marked below as left out when empty.
// Every member has an initializer, so a builder names only what it fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/uuid.hpp"
#include "core/json/value.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/lineage/event_kind.hpp"
#include "core/lineage/payload_enums.hpp"
#include "core/lineage/payload_parts.hpp"

namespace hm::lineage {

// depth is a plain number rather than an optional, so a run at depth 0 still writes 0, while the
// intent and delegation texts appear only once set.
struct ExecutionStarted {
    static constexpr EventKind event_kind = EventKind::ExecutionStarted;
    PrincipalRef principal{};
    std::optional<std::string> intent_category{};
    std::optional<std::string> intent_objective{};
    // Optional here, unlike in IntentInferredObserved, where the provenance is always written.
    std::optional<IntentProvenance> intent_provenance{};
    std::optional<std::string> goal_id{};
    std::optional<std::string> delegation_chain_id{};
    std::uint32_t depth = 0;
    friend bool operator==(const ExecutionStarted&, const ExecutionStarted&) = default;
};

// action has no optional wrapper, so it is always written, in its value-initialized form if a
// builder leaves it unset; the decision and policy texts stay out until set.
struct ToolCallObserved {
    static constexpr EventKind event_kind = EventKind::ToolCallObserved;
    ResourceRef tool{};
    ToolCallAction action{};
    std::optional<std::string> decision{};
    std::optional<std::string> determining_policy{};
    std::optional<std::string> input_summary{};
    std::optional<std::string> arg_key_summary{};
    std::optional<std::uint64_t> duration_ms{};
    friend bool operator==(const ToolCallObserved&, const ToolCallObserved&) = default;
};

// method and path are always written, even when empty. Both counters are always written too, so
// zero scrubbed fields appear as 0 rather than being left out.
struct ApiRequestObserved {
    static constexpr EventKind event_kind = EventKind::ApiRequestObserved;
    ResourceRef resource{};
    std::string method{};
    std::string path{};
    std::optional<std::uint16_t> response_status{};
    std::optional<CredentialRef> credential{};
    std::uint32_t fields_scrubbed = 0;
    std::uint32_t pii_redacted = 0;
    std::optional<std::uint64_t> duration_ms{};
    friend bool operator==(const ApiRequestObserved&, const ApiRequestObserved&) = default;
};

// Two scope forms sit side by side, an arbitrary JSON value and the typed granted scope, and each
// may be absent on its own.
struct AgentSpawnObserved {
    static constexpr EventKind event_kind = EventKind::AgentSpawnObserved;
    PrincipalRef spawned_agent{};
    PrincipalRef spawner{};
    std::string child_execution_id{};
    std::optional<json::Value> delegation_scope{};
    std::optional<subagent::GrantedScope> granted_scope{};
    std::optional<std::string> reason{};
    friend bool operator==(const AgentSpawnObserved&, const AgentSpawnObserved&) = default;
};

// The duration and both counts are always written. The three lists are left out when empty, so an
// execution that used no tools writes no tools_used key.
struct ExecutionCompleted {
    static constexpr EventKind event_kind = EventKind::ExecutionCompleted;
    std::uint64_t duration_ms = 0;
    std::uint32_t actions_taken = 0;
    std::uint32_t actions_denied = 0;
    std::vector<std::string> tools_used{};  // left out when empty
    std::optional<std::string> outcome{};
    std::vector<std::string> scrubbing_fields_removed{};  // left out when empty
    std::vector<std::string> pii_patterns_redacted{};     // left out when empty
    friend bool operator==(const ExecutionCompleted&, const ExecutionCompleted&) = default;
};

// Unlike in ExecutionCompleted, duration_ms is optional here. policy_denied defaults to false and
// is always written, so a failure without a denial still writes false.
struct ExecutionFailed {
    static constexpr EventKind event_kind = EventKind::ExecutionFailed;
    std::optional<std::uint64_t> duration_ms{};
    std::string error{};
    std::optional<std::string> error_type{};
    bool policy_denied = false;
    std::optional<std::string> determining_policy{};
    std::vector<std::string> scrubbing_fields_removed{};  // left out when empty
    std::vector<std::string> pii_patterns_redacted{};     // left out when empty
    friend bool operator==(const ExecutionFailed&, const ExecutionFailed&) = default;
};

struct PlanObserved {
    static constexpr EventKind event_kind = EventKind::PlanObserved;
    // This list carries no left-out mark, so an empty plan still writes an empty list.
    std::vector<std::string> intended_tools{};
    PlanKind plan_kind = PlanKind::Upfront;
    std::optional<std::string> rationale{};
    friend bool operator==(const PlanObserved&, const PlanObserved&) = default;
};

// The port, the byte and duration counters, and cache_hit default to zero or false and are always
// written, so a builder must fill each one it knows.
struct TlsTerminateObserved {
    static constexpr EventKind event_kind = EventKind::TlsTerminateObserved;
    std::string sni{};
    std::uint16_t port = 0;
    std::string backend_label{};
    std::string outcome{};
    std::optional<std::string> vault_request_id{};
    std::optional<std::string> chain_fingerprint{};
    bool cache_hit = false;
    std::optional<std::uint64_t> vault_sign_latency_ms{};
    std::uint64_t client_to_upstream_bytes = 0;
    std::uint64_t upstream_to_client_bytes = 0;
    std::uint64_t duration_ms = 0;
    std::optional<std::string> passthrough_reason{};
    friend bool operator==(const TlsTerminateObserved&, const TlsTerminateObserved&) = default;
};

// Only outcome is required here; sni, port and backend_label are optional, unlike in
// TlsTerminateObserved.
struct TlsHandlingUnavailable {
    static constexpr EventKind event_kind = EventKind::TlsHandlingUnavailable;
    std::optional<std::string> sni{};
    std::optional<std::uint16_t> port{};
    std::optional<std::string> backend_label{};
    std::string outcome{};
    std::optional<std::string> reason{};
    std::optional<std::string> vault_request_id{};
    friend bool operator==(const TlsHandlingUnavailable&, const TlsHandlingUnavailable&) = default;
};

// The old fingerprint is optional and the new one is not, so this event can be written without an
// old fingerprint but never without a new one.
struct CaChainRotated {
    static constexpr EventKind event_kind = EventKind::CaChainRotated;
    std::string backend_label{};
    std::optional<std::string> old_chain_fingerprint{};
    std::string new_chain_fingerprint{};
    std::uint64_t leaf_cache_entries_purged = 0;
    friend bool operator==(const CaChainRotated&, const CaChainRotated&) = default;
};

// contributing_features is left out when empty, while policy_id, both doubles and reason are
// always written.
struct ExecutionQuarantined {
    static constexpr EventKind event_kind = EventKind::ExecutionQuarantined;
    std::string policy_id{};
    double anomaly_score = 0.0;
    double threshold = 0.0;
    std::optional<Uuid> model_version{};
    std::vector<ContributingFeature> contributing_features{};  // left out when empty
    std::string reason{};
    friend bool operator==(const ExecutionQuarantined&, const ExecutionQuarantined&) = default;
};

// Both ids are plain Uuids rather than optionals, so an unfilled event writes the
// value-initialized Uuid instead of leaving them out.
struct ExecutionResumed {
    static constexpr EventKind event_kind = EventKind::ExecutionResumed;
    Uuid quarantined_event_id{};
    Uuid lifted_by{};
    std::string lift_reason{};
    std::optional<std::string> override_policy_id{};
    friend bool operator==(const ExecutionResumed&, const ExecutionResumed&) = default;
};

struct LlmCallInterrupted {
    static constexpr EventKind event_kind = EventKind::LlmCallInterrupted;
    std::string method{};
    std::string host{};
    std::string path{};
    std::uint64_t bytes_sent = 0;
    std::uint64_t bytes_received = 0;
    std::uint64_t duration_ms = 0;
    std::string reason{};
    // A builder that sets only the texts and counts records a Graceful disposition.
    Disposition disposition = Disposition::Graceful;
    friend bool operator==(const LlmCallInterrupted&, const LlmCallInterrupted&) = default;
};

struct ConnectTunnelKilled {
    static constexpr EventKind event_kind = EventKind::ConnectTunnelKilled;
    std::string session_id{};
    std::string reason{};
    // Defaults to KillSignal, and was_active defaults to false; neither can be absent.
    KilledBy killed_by = KilledBy::KillSignal;
    bool was_active = false;
    friend bool operator==(const ConnectTunnelKilled&, const ConnectTunnelKilled&) = default;
};

struct IntentInferredObserved {
    static constexpr EventKind event_kind = EventKind::IntentInferredObserved;
    std::string intent_objective{};
    // Provenance and provider both have fixed defaults and can never be absent, so a builder must
    // set them whenever the defaults do not fit.
    IntentProvenance intent_provenance = IntentProvenance::Declared;
    LlmProvider provider = LlmProvider::OpenAi;
    std::string extraction_path{};
    std::uint64_t body_bytes_inspected = 0;
    bool pii_scrubbed = false;
    friend bool operator==(const IntentInferredObserved&, const IntentInferredObserved&) = default;
};

struct UngovernedRequestObserved {
    static constexpr EventKind event_kind = EventKind::UngovernedRequestObserved;
    std::string source{};
    std::optional<std::string> source_ip{};
    std::optional<std::string> requested_action{};
    // A required JSON value, written even when it holds the default json::Value.
    json::Value scrubbed_headers{};
    std::string reason{};
    std::optional<std::string> details{};
    friend bool operator==(const UngovernedRequestObserved&, const UngovernedRequestObserved&) = default;
};

// occurred_at is this record's own instant, separate from the header's emitted_at. The payload
// member is a plain JSON value nested inside this event's payload.
struct AuditRecordObserved {
    static constexpr EventKind event_kind = EventKind::AuditRecordObserved;
    std::string event_type{};
    std::string tenant_id{};
    std::string actor_kind{};
    std::optional<Uuid> actor_id{};
    std::string actor_label{};
    std::string source_schema{};
    std::optional<std::string> source_table{};
    std::optional<Uuid> source_row_id{};
    std::string retention_class{};
    Instant occurred_at{};
    json::Value payload{};
    friend bool operator==(const AuditRecordObserved&, const AuditRecordObserved&) = default;
};

// mode defaults to Observed and subject_bound to false. application_ids has no left-out mark, so
// an empty list is still written.
struct RunUnattributedObserved {
    static constexpr EventKind event_kind = EventKind::RunUnattributedObserved;
    std::string tenant_id{};
    std::string agent_id{};
    std::optional<std::string> session_id{};
    std::vector<std::string> application_ids{};
    bool subject_bound = false;
    AttributionMode mode = AttributionMode::Observed;
    std::string reason{};
    friend bool operator==(const RunUnattributedObserved&, const RunUnattributedObserved&) = default;
};

// Built from six nested parts, none of them optional. Of these, only ocsf is given a distinct
// empty form.
struct ExternalEnforcementObserved {
    static constexpr EventKind event_kind = EventKind::ExternalEnforcementObserved;
    EnforcementSource source{};
    Correlation correlation{};
    json::Object ocsf{};  // written as {} when empty
    NormalizedFinding normalized{};
    Evidence evidence{};
    IngestMetadata ingest{};
    friend bool operator==(const ExternalEnforcementObserved&, const ExternalEnforcementObserved&) = default;
};

// The window and the drop counts are always written. The first and last source event ids appear
// only when set, and ingest_version defaults to 0.
struct ExternalIngestGapObserved {
    static constexpr EventKind event_kind = EventKind::ExternalIngestGapObserved;
    std::string source_id{};
    IngestWindow window{};
    DroppedByReason dropped_by_reason{};
    std::optional<std::string> first_source_event_id{};
    std::optional<std::string> last_source_event_id{};
    std::uint32_t ingest_version = 0;
    friend bool operator==(const ExternalIngestGapObserved&, const ExternalIngestGapObserved&) = default;
};

}  // namespace hm::lineage
