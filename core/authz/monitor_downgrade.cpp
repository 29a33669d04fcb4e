#include "core/authz/monitor_downgrade.hpp"

#include <algorithm>

namespace hm::authz {

void attach_granting_permits(const policy::CedarEngine& cedar, const std::vector<std::string>& granting_permits,
                             std::vector<PolicyResult>& results) {
    for (const std::string& id : granting_permits) {
        std::optional<policy::Obligations> obligations =
            cedar.analyses().read([&](const policy::AnalysisMap& analyses) -> std::optional<policy::Obligations> {
                const auto it = analyses.find(id);
                if (it == analyses.end()) return std::nullopt;
                return it->second.obligations;
            });
        const auto listed = std::find_if(results.begin(), results.end(),
                                         [&](const PolicyResult& result) { return result.policy_id == id; });
        if (listed != results.end()) {
            listed->obligations = std::move(obligations);
            continue;
        }
        PolicyResult added;
        added.policy_id = id;
        added.decision = "Allow";
        added.reason = kMonitorPermitReason;
        added.policy_name = cedar.policies().read([&](const policy::PolicyMap& policies) -> std::optional<std::string> {
            const auto it = policies.find(id);
            if (it == policies.end()) return std::nullopt;
            return it->second.name;
        });
        added.obligations = std::move(obligations);
        results.push_back(std::move(added));
    }
}

}  // namespace hm::authz
