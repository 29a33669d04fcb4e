// One policy's part in an answer: the policy as loaded, borrowed from the
// snapshot the request took, and what this request made of it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/models/decision.hpp"
#include "core/policy/enforcement_annotations.hpp"
#include "core/policy/policy_snapshot.hpp"
#include "core/policy/selection_entry.hpp"

namespace hm::authz {

struct PolicyResult {
    // Null for a policy the snapshot does not hold; `unknown_id` names it then.
    const policy::LoadedPolicy* policy = nullptr;
    policy::FragmentsView fragments;  // the policy's, read without touching the rest of it
    std::string unknown_id;
    Decision decision = Decision::Deny;
    std::string_view reason;  // one of the road's fixed reasons
    std::uint64_t evaluation_time_ms = 0;
    bool applicable = false;
    // Whether the policy's obligations (when it has any) go with this result.
    bool carries_obligations = false;
    // Whether the policy's enforcement effect and attenuation go with it: not
    // for a permit listed only because it granted a downgraded Deny.
    bool carries_effect = true;

    [[nodiscard]] static PolicyResult of(const policy::LoadedPolicy* policy, std::string_view id);
    [[nodiscard]] static PolicyResult of(const policy::SelectionEntry& selected);

    [[nodiscard]] std::string_view policy_id() const noexcept {
        return fragments.empty() ? std::string_view(unknown_id) : fragments.part(policy::FragmentsView::Id);
    }
    [[nodiscard]] std::optional<policy::EnforcementEffect> enforcement_effect() const noexcept {
        return policy != nullptr && carries_effect ? policy->analysis.enforcement_effect : std::nullopt;
    }
    // Null when the policy narrows nothing.
    [[nodiscard]] const policy::Attenuation* attenuation() const noexcept {
        return policy != nullptr && carries_effect && policy->analysis.attenuation ? &*policy->analysis.attenuation
                                                                                  : nullptr;
    }
    // Null unless the result carries obligations.
    [[nodiscard]] const policy::Obligations* obligations() const noexcept {
        return carries_obligations && policy != nullptr && policy->analysis.obligations ? &*policy->analysis.obligations
                                                                                        : nullptr;
    }

    // Appends {policy_id, policy_name?, applicable, decision, reason,
    // evaluation_time_ms, enforcement_effect?, obligations?}.
    void write_json(std::string& out) const;
};

// Asks for the fragments of the result a few places after `i`: a walk over
// thousands of results then waits on one block at a time less often.
inline void fetch_ahead(std::span<const PolicyResult> results, std::size_t i) noexcept {
    constexpr std::size_t kAhead = 8;
    if (i + kAhead < results.size()) results[i + kAhead].fragments.prefetch();
}

}  // namespace hm::authz
