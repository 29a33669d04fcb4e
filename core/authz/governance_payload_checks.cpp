/*
 * Decides, by payload kind, whether a governance payload may be published. Each notice-like kind
 * must name a tenant, an agent and a policy and carry a bounded reason, and scope attenuation and
 * subtree severing add rules of their own.
 */
#include "core/authz/governance_payload_checks.hpp"

#include <type_traits>

namespace hm::authz {
namespace {

// Works for any payload type whose tenant_id, agent_id, policy_id and reason members convert to
// string_view.
template <typename Payload>
bool notice_fits(const Payload& payload) noexcept {
    return governance_notice_fits(payload.tenant_id, payload.agent_id, payload.policy_id, payload.reason);
}

// A sever either happened, with its root and no failure, or did not, with a
// failure and no count.
bool sever_fits(const lineage::GovernanceSubtreeSevered& payload) noexcept {
    if (!notice_fits(payload)) return false;
    // A failure that is present but empty or over 128 bytes makes the payload unfit, whether or
    // not the sever happened.
    if (payload.failure && (payload.failure->empty() || payload.failure->size() > kMaxSeverFailureBytes)) return false;
    if (payload.severed) return !payload.failure && payload.root_run_handle_id.has_value();
    // An unsevered payload must say why and report zero descendants: failure
    // "run_handle_not_found" with a count of 0 fits, but the same failure with a count of 3 does
    // not.
    return payload.failure.has_value() && payload.descendants_severed == 0;
}

}  // namespace

bool governance_notice_fits(std::string_view tenant_id, std::string_view agent_id, std::string_view policy_id,
                            std::string_view reason) noexcept {
    return !tenant_id.empty() && !agent_id.empty() && !policy_id.empty() && !reason.empty() &&
           reason.size() <= kMaxGovernanceReasonBytes;
}

bool governance_payload_fits(const lineage::EventPayload& payload) noexcept {
    return std::visit(
        [](const auto& p) noexcept -> bool {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, lineage::AgentTrustRevokeRequested>) {
                return true;
            } else if constexpr (std::is_same_v<P, lineage::GovernanceEscalationRaised> ||
                                 std::is_same_v<P, lineage::GovernancePolicyObserved>) {
                return notice_fits(p);
            } else if constexpr (std::is_same_v<P, lineage::GovernanceScopeAttenuated>) {
                return notice_fits(p) && !p.run_handle_id.empty() && p.narrowed_tools.size() <= kMaxNarrowedTools;
            } else if constexpr (std::is_same_v<P, lineage::GovernanceSubtreeSevered>) {
                return sever_fits(p);
            } else {
                return false;
            }
        },
        payload);
}

}  // namespace hm::authz
