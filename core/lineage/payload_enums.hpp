// The enumerations that lineage payloads carry, each with the fixed text its
// JSON form writes. The scope dimensions and reason codes of scope-violation
// payloads are the sub-agent scope enums (core/subagent_attenuation).
#pragma once

#include <cstdint>
#include <string_view>

namespace hm::lineage {

// How the intent of a run became known.
enum class IntentProvenance : std::uint8_t { Declared = 0, PluginDerived = 1, ProxyInferred = 2, Absent = 3 };
// The numbers are given explicitly, so reordering the enumerators leaves each one's underlying
// value the same; its text goes to "plan_kind" of a plan payload.
enum class PlanKind : std::uint8_t { Upfront = 0, Incremental = 1, Inferred = 2 };
// Unknown is an enumerator with its own text, so a provider that cannot be named writes "unknown"
// and not the empty fallback text.
enum class LlmProvider : std::uint8_t { OpenAi = 0, Anthropic = 1, Bedrock = 2, Gemini = 3, Unknown = 4 };
// How an interrupted model call was stopped.
enum class Disposition : std::uint8_t { Graceful = 0, ProxyHardKill = 1 };
// Written as "killed_by" of a tunnel-kill payload.
enum class KilledBy : std::uint8_t { KillSignal = 0, Operator = 1 };
// Written as "mode" of an unattributed-run payload.
enum class AttributionMode : std::uint8_t { Observed = 0, Refused = 1 };
// Written as "mode" of the correlation record.
enum class CorrelationMode : std::uint8_t { Workload = 0, Direct = 1 };
// Category and verdict together make up a normalized finding.
enum class NormalizedCategory : std::uint8_t { Network = 0, L7Http = 1, Tool = 2, Finding = 3 };
// Observed sits beside the three decision values, so a finding can be recorded without being
// allowed or denied.
enum class Verdict : std::uint8_t { Allowed = 0, Denied = 1, FailedClosed = 2, Observed = 3 };
// The texts of this enum use hyphens and a dot, unlike the underscore texts of the other enums.
enum class EvidenceFormat : std::uint8_t { OcsfJson = 0, VarnokShorthand01 = 1 };
// Written as "quota_state" of the ingest metadata.
enum class QuotaState : std::uint8_t { Within = 0, Sampled = 1 };

// Every enum_text overload has a case for each enumerator and no default case, so an enumerator
// added without a case falls through to the empty text and does not stop the build.
[[nodiscard]] constexpr std::string_view enum_text(IntentProvenance v) noexcept {
    switch (v) {
        case IntentProvenance::Declared: return "declared";
        case IntentProvenance::PluginDerived: return "plugin_derived";
        case IntentProvenance::ProxyInferred: return "proxy_inferred";
        case IntentProvenance::Absent: return "absent";
    }
    // Reached only when `v` holds none of the listed enumerators, for example
    // static_cast<IntentProvenance>(9); the caller then gets an empty view.
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(PlanKind v) noexcept {
    switch (v) {
        case PlanKind::Upfront: return "upfront";
        case PlanKind::Incremental: return "incremental";
        case PlanKind::Inferred: return "inferred";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(LlmProvider v) noexcept {
    switch (v) {
        case LlmProvider::OpenAi: return "openai";
        case LlmProvider::Anthropic: return "anthropic";
        case LlmProvider::Bedrock: return "bedrock";
        case LlmProvider::Gemini: return "gemini";
        case LlmProvider::Unknown: return "unknown";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(Disposition v) noexcept {
    switch (v) {
        case Disposition::Graceful: return "graceful";
        case Disposition::ProxyHardKill: return "proxy_hard_kill";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(KilledBy v) noexcept {
    switch (v) {
        case KilledBy::KillSignal: return "kill_signal";
        case KilledBy::Operator: return "operator";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(AttributionMode v) noexcept {
    switch (v) {
        case AttributionMode::Observed: return "observed";
        case AttributionMode::Refused: return "refused";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(CorrelationMode v) noexcept {
    switch (v) {
        case CorrelationMode::Workload: return "workload";
        case CorrelationMode::Direct: return "direct";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(NormalizedCategory v) noexcept {
    switch (v) {
        case NormalizedCategory::Network: return "network";
        case NormalizedCategory::L7Http: return "l7_http";
        case NormalizedCategory::Tool: return "tool";
        case NormalizedCategory::Finding: return "finding";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(Verdict v) noexcept {
    switch (v) {
        case Verdict::Allowed: return "allowed";
        case Verdict::Denied: return "denied";
        case Verdict::FailedClosed: return "failed_closed";
        case Verdict::Observed: return "observed";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(EvidenceFormat v) noexcept {
    switch (v) {
        case EvidenceFormat::OcsfJson: return "ocsf-json";
        case EvidenceFormat::VarnokShorthand01: return "varnok-shorthand-0.1";
    }
    return "";
}

[[nodiscard]] constexpr std::string_view enum_text(QuotaState v) noexcept {
    switch (v) {
        case QuotaState::Within: return "within";
        case QuotaState::Sampled: return "sampled";
    }
    return "";
}

}  // namespace hm::lineage
