// The policy results that carry enforcement effects: those whose policy
// determined a Cedar Deny.
#pragma once

#include <algorithm>
#include <vector>

#include "core/authz/policy_evaluation.hpp"

namespace hm::authz {

[[nodiscard]] inline bool determines_deny(const PolicyResult& result) noexcept {
    return result.applicable && result.decision == Decision::Deny;
}

// Stable, by policy id compared as bytes.
template <typename T, typename IdOf>
void sort_by_policy_id(std::vector<T>& items, IdOf id_of) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return id_of(a) < id_of(b); });
}

// The Deny-determining results whose effect is `effect`, sorted by policy id.
[[nodiscard]] inline std::vector<const PolicyResult*> deny_determining_with(const std::vector<PolicyResult>& results,
                                                                           policy::EnforcementEffect effect) {
    std::vector<const PolicyResult*> out;
    for (const PolicyResult& result : results)
        if (determines_deny(result) && result.enforcement_effect() == effect) out.push_back(&result);
    sort_by_policy_id(out, [](const PolicyResult* r) { return r->policy_id(); });
    return out;
}

}  // namespace hm::authz
