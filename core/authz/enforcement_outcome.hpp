// What the enforcement step decided for a denied request: the side effects it
// recorded, the one hard effect it applied, an approval gate, or a Deny
// downgraded to Allow (or the refusal to do so).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/uuid.hpp"
#include "core/policy/enforcement_annotations.hpp"

namespace hm::authz {

// 0 for the soft effects; the hard ones rank terminate 1 < quarantine 2 <
// sever_subtree 3 < revoke 4, and the highest wins.
[[nodiscard]] constexpr std::uint8_t effect_severity(policy::EnforcementEffect effect) noexcept {
    switch (effect) {
        case policy::EnforcementEffect::Terminate: return 1;
        case policy::EnforcementEffect::Quarantine: return 2;
        case policy::EnforcementEffect::SeverSubtree: return 3;
        case policy::EnforcementEffect::Revoke: return 4;
        default: return 0;
    }
}

[[nodiscard]] constexpr bool is_hard_effect(policy::EnforcementEffect effect) noexcept {
    return effect_severity(effect) > 0;
}

// An escalating or observing policy and the message it recorded.
struct EffectNote {
    std::string policy_id;
    std::string reason;
    policy::EnforcementEffect effect{};
    friend bool operator==(const EffectNote&, const EffectNote&) = default;
};

struct ApprovalGate {
    std::string policy_id;
    std::string reason;
    friend bool operator==(const ApprovalGate&, const ApprovalGate&) = default;
};

// A Cedar Deny turned into an Allow by an observe or attenuate policy.
struct AllowDowngrade {
    std::string policy_id;
    std::string reason;
    policy::EnforcementEffect effect{};  // observe or attenuate
    friend bool operator==(const AllowDowngrade&, const AllowDowngrade&) = default;
};

// Why a Deny was kept although an observe or attenuate policy asked for Allow.
namespace refusal_code {
inline constexpr std::string_view kPermitsUndetermined = "permits_undetermined";
inline constexpr std::string_view kNoGrantingPermit = "no_granting_permit";
// Another forbid could not be evaluated: without the monitor-mode policy the
// request would still be denied.
inline constexpr std::string_view kForbidUndetermined = "forbid_undetermined";
// The Deny also comes from a failed intent validation, which no policy lifts.
inline constexpr std::string_view kIntentValidationFailed = "intent_validation_failed";
}  // namespace refusal_code

struct DowngradeRefusal {
    std::string policy_id;  // the downgrade candidate
    std::string detail;
    std::string_view code;  // one of refusal_code
    policy::EnforcementEffect effect{};
    friend bool operator==(const DowngradeRefusal&, const DowngradeRefusal&) = default;
};

struct AttenuationOutcome {
    std::string policy_id;
    std::string reason;
    std::uint64_t descendants_affected = 0;
    bool narrowed = false;
    friend bool operator==(const AttenuationOutcome&, const AttenuationOutcome&) = default;
};

// Why a sever of the run's spawn tree did not happen.
namespace sever_failure {
inline constexpr std::string_view kNoRunHandleStore = "no_run_handle_store";
inline constexpr std::string_view kNoRunHandleId = "no_run_handle_id";
inline constexpr std::string_view kRunHandleNotFound = "run_handle_not_found";
inline constexpr std::string_view kInvalidationLogWriteFailed = "invalidation_log_write_failed";
}  // namespace sever_failure

struct SeverReport {
    bool severed = false;
    std::uint64_t descendants_severed = 0;
    std::optional<Uuid> root_run_handle_id;
    std::optional<std::string_view> failure;  // one of sever_failure
    friend bool operator==(const SeverReport&, const SeverReport&) = default;
};

struct ContributingFeature {
    std::string name;
    double value = 0;
    double baseline_median = 0;
    double baseline_p95 = 0;
    double contribution = 0;
    friend bool operator==(const ContributingFeature&, const ContributingFeature&) = default;
};

struct QuarantineRecord {
    std::string reason;
    std::vector<ContributingFeature> contributing_features;
    std::string policy_id;
    double anomaly_score = 0;
    std::optional<Uuid> model_version;
    friend bool operator==(const QuarantineRecord&, const QuarantineRecord&) = default;
};

struct HardEffectOutcome {
    std::string policy_id;
    std::string_view decision;  // "Terminate", "Quarantine", "SeverSubtree" or "Revoke"
    std::string message;
    std::optional<QuarantineRecord> quarantine;
    std::optional<SeverReport> sever;
    std::string_view code;  // "policy_terminate", "quarantine", "sever_subtree" or "revoke"
    bool lift_required = false;
    policy::EnforcementEffect effect{};
    friend bool operator==(const HardEffectOutcome&, const HardEffectOutcome&) = default;
};

// hard, gate and allow_downgrade exclude each other; so do allow_downgrade
// and downgrade_refused; a refusal leaves attenuations empty.
struct EnforcementOutcome {
    std::vector<std::string> granting_permits;
    std::vector<EffectNote> escalations;   // by policy id
    std::vector<EffectNote> observations;  // by policy id
    std::vector<AttenuationOutcome> attenuations;
    std::optional<HardEffectOutcome> hard;
    std::optional<ApprovalGate> gate;
    std::optional<AllowDowngrade> allow_downgrade;
    std::optional<DowngradeRefusal> downgrade_refused;

    // Whether the details carry an "enforcement" member; granting permits alone do not count.
    [[nodiscard]] bool shows_enforcement() const noexcept {
        return hard || gate || allow_downgrade || downgrade_refused || !escalations.empty() ||
               !observations.empty() || !attenuations.empty();
    }
};

}  // namespace hm::authz
