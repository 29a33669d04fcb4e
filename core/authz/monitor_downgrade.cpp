/*
 * Folds the permits that granted a downgraded request into the result list. A permit that is
 * already listed has its first result carry obligations. A permit that is not listed is appended
 * as an Allow result that carries obligations but not its effect. A map from id to first result
 * index, extended as entries are appended, keeps each lookup constant-time.
 */
#include "core/authz/monitor_downgrade.hpp"

#include <string_view>
#include <unordered_map>

#include "core/models/text_hash.hpp"

namespace hm::authz {

void attach_granting_permits(const policy::PolicySnapshot& loaded, const std::vector<std::string>& granting_permits,
                             std::vector<PolicyResult>& results) {
    if (granting_permits.empty()) return;
    // Reserved first: the ids below may view the results' own storage.
    results.reserve(results.size() + granting_permits.size());
    // The first result of each policy, by id.
    std::unordered_map<std::string_view, std::size_t, TextHash> first_result;
    first_result.reserve(results.capacity());
    for (std::size_t i = 0; i < results.size(); ++i) first_result.emplace(results[i].policy_id(), i);
    for (const std::string& id : granting_permits) {
        if (const auto listed = first_result.find(id); listed != first_result.end()) {
            results[listed->second].carries_obligations = true;
            continue;
        }
        PolicyResult& added = results.emplace_back(PolicyResult::of(loaded.find(id), id));
        added.decision = Decision::Allow;
        added.reason = kMonitorPermitReason;
        added.carries_obligations = true;
        added.carries_effect = false;
        // A permit id repeated in the list then finds this entry instead of appending a second
        // one.
        first_result.emplace(id, results.size() - 1);
    }
}

}  // namespace hm::authz
