#include "core/authz/attenuate_effect.hpp"

#include "core/authz/deny_determining.hpp"

namespace hm::authz {
namespace {

AttenuationOutcome refused(const std::string& policy_id, std::string_view reason) {
    return AttenuationOutcome{policy_id, std::string(reason), 0, false};
}

// Without a registry there is no run handle to look up, own or narrow; a
// registry adds its lookup, owner check and narrowing after the target check.
AttenuationOutcome attenuate_without_registry(const PolicyResult& result) {
    if (!result.attenuation) return refused(result.policy_id, kAttenuateNoTarget);
    return refused(result.policy_id, kAttenuateNoRunHandle);
}

}  // namespace

std::vector<AttenuationOutcome> apply_attenuate(const EffectContext& /*effect*/,
                                                const std::vector<PolicyResult>& results) {
    std::vector<AttenuationOutcome> out;
    for (const PolicyResult* result : deny_determining_with(results, policy::EnforcementEffect::Attenuate))
        out.push_back(attenuate_without_registry(*result));
    return out;
}

}  // namespace hm::authz
