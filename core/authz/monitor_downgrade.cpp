#include "core/authz/monitor_downgrade.hpp"

#include <algorithm>

namespace hm::authz {

void attach_granting_permits(const policy::PolicySnapshot& loaded, const std::vector<std::string>& granting_permits,
                             std::vector<PolicyResult>& results) {
    for (const std::string& id : granting_permits) {
        const policy::LoadedPolicy* permit = loaded.find(id);
        std::optional<policy::Obligations> obligations;
        if (permit != nullptr) obligations = permit->analysis.obligations;
        const auto listed = std::find_if(results.begin(), results.end(),
                                         [&](const PolicyResult& result) { return result.policy_id == id; });
        if (listed != results.end()) {
            listed->obligations = std::move(obligations);
            continue;
        }
        PolicyResult added;
        added.policy_id = id;
        added.decision = Decision::Allow;
        added.reason = kMonitorPermitReason;
        if (permit != nullptr) added.policy_name = permit->record.name;
        added.obligations = std::move(obligations);
        results.push_back(std::move(added));
    }
}

}  // namespace hm::authz
