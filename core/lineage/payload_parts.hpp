// Records nested inside lineage payloads. Members are declared in the order
// their JSON forms write them.
// Every member has an initializer, so a builder names only what it fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json/datetime.hpp"
#include "core/lineage/payload_enums.hpp"

namespace hm::lineage {

// Who started or spawned an execution.
struct PrincipalRef {
    std::string principal_type{};
    std::string id{};
    std::optional<std::string> idp{};
    std::optional<std::string> role{};
    std::optional<std::string> slug{};
    std::optional<std::string> name{};
    friend bool operator==(const PrincipalRef&, const PrincipalRef&) = default;
};

// A tool or API a run reached.
struct ResourceRef {
    std::string resource_type{};
    std::string identifier{};
    std::optional<std::string> server_id{};
    std::optional<std::string> endpoint{};
    friend bool operator==(const ResourceRef&, const ResourceRef&) = default;
};

struct ToolCallAction {
    std::string action{};
    std::optional<std::string> http_method{};
    friend bool operator==(const ToolCallAction&, const ToolCallAction&) = default;
};

// The secret an API request used.
struct CredentialRef {
    std::optional<std::string> sct_id{};
    std::string secret_ref{};
    std::optional<std::string> backend{};
    std::optional<std::string> yorv_decision_id{};  // the secrets broker's decision
    std::optional<std::string> vesk_decision_id{};  // this engine's decision
    friend bool operator==(const CredentialRef&, const CredentialRef&) = default;
};

// One feature behind an anomaly score.
struct ContributingFeature {
    std::string name{};
    double value = 0.0;
    double baseline_median = 0.0;
    double baseline_p95 = 0.0;
    double contribution = 0.0;
    friend bool operator==(const ContributingFeature&, const ContributingFeature&) = default;
};

// The external enforcer a finding came from. Its JSON form also carries
// "kind":"varnok", the only enforcer there is, so no member holds it.
struct EnforcementSource {
    std::string source_id{};
    std::string display_name_at_ingest{};
    std::string workload_kind{};
    friend bool operator==(const EnforcementSource&, const EnforcementSource&) = default;
};

struct LabelsSeen {
    std::optional<std::string> tenant{};
    std::optional<std::string> agent{};
    std::optional<std::string> application{};
    std::optional<std::string> launch_id{};
    friend bool operator==(const LabelsSeen&, const LabelsSeen&) = default;
};

// How an external finding was tied to an execution.
struct Correlation {
    CorrelationMode mode = CorrelationMode::Workload;
    std::optional<std::string> workload_id{};
    std::optional<std::string> asserted_execution_id{};
    std::optional<LabelsSeen> labels_seen{};
    friend bool operator==(const Correlation&, const Correlation&) = default;
};

struct EnforcementTarget {
    std::optional<std::string> host{};
    std::optional<std::uint16_t> port{};
    std::optional<std::string> method{};
    std::optional<std::string> path{};
    std::optional<std::string> mcp_tool{};
    friend bool operator==(const EnforcementTarget&, const EnforcementTarget&) = default;
};

struct NormalizedFinding {
    NormalizedCategory category = NormalizedCategory::Network;
    Verdict verdict = Verdict::Allowed;
    std::optional<std::string> engine{};
    std::optional<std::string> policy_name{};
    std::optional<EnforcementTarget> target{};
    friend bool operator==(const NormalizedFinding&, const NormalizedFinding&) = default;
};

struct SourceSignature {
    std::string alg{};
    std::string kid{};
    std::string sig{};
    friend bool operator==(const SourceSignature&, const SourceSignature&) = default;
};

struct Evidence {
    EvidenceFormat format = EvidenceFormat::OcsfJson;
    std::string raw_sha256{};
    std::optional<std::string> raw{};
    std::optional<SourceSignature> source_signature{};
    std::string source_event_id{};
    Instant observed_at{};
    Instant received_at{};
    friend bool operator==(const Evidence&, const Evidence&) = default;
};

struct IngestMetadata {
    std::uint32_t ingest_version = 0;
    QuotaState quota_state = QuotaState::Within;
    friend bool operator==(const IngestMetadata&, const IngestMetadata&) = default;
};

struct IngestWindow {
    Instant start{};
    Instant end{};
    friend bool operator==(const IngestWindow&, const IngestWindow&) = default;
};

// Findings lost during ingest, by cause. The last two are written only when
// not zero.
struct DroppedByReason {
    std::uint64_t quota = 0;
    std::uint64_t queue_full = 0;
    std::uint64_t validation = 0;
    std::uint64_t source_reported_loss = 0;
    std::uint64_t stream_out_of_range = 0;
    std::uint64_t dead_letter = 0;
    std::uint64_t workload_unwatched = 0;
    friend bool operator==(const DroppedByReason&, const DroppedByReason&) = default;
};

}  // namespace hm::lineage
