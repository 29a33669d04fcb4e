// Every loaded policy as one immutable value: the records, their analyses,
// their parsed Cedar forms and the policy set built from them. A request reads
// one snapshot from start to end, so every decision sees one consistent set.
#pragma once

#include <cstddef>
#include <memory>
#include <ranges>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/shared_stack.hpp"
#include "cedar/policy.hpp"
#include "cedar/policy_set.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/policy.hpp"
#include "core/policy/policy_analysis.hpp"
#include "core/policy/result_fragments.hpp"
#include "core/policy/selection_entry.hpp"

namespace hm::policy {

// One policy as loaded: parsed and analysed once, then only read.
struct LoadedPolicy {
    LoadedPolicy(Policy record_, PolicyAnalysis analysis_, cedar::Policy parsed_)
        : record(std::move(record_)),
          analysis(std::move(analysis_)),
          parsed(std::move(parsed_)),
          fragments(record, analysis) {}

    Policy record;
    PolicyAnalysis analysis;
    cedar::Policy parsed;  // under the policy's id
    ResultFragments fragments;
};

// Owned by the snapshots' shared stack: valid while the snapshot that gave it lives.
using LoadedPolicyPtr = const LoadedPolicy*;

class PolicySnapshot {
public:
    [[nodiscard]] const LoadedPolicy* find(std::string_view id) const noexcept;
    [[nodiscard]] const PolicyAnalysis* analysis(std::string_view id) const noexcept;

    // Every loaded policy, inactive ones included, by complexity then id: the
    // order in which selection lists them.
    [[nodiscard]] auto in_selection_order() const noexcept {
        return std::views::transform(entries_, &SelectionEntry::policy);
    }
    // The same policies' selection entries, in the same order.
    [[nodiscard]] std::span<const SelectionEntry> selection_entries() const noexcept { return entries_; }
    // The numbers the entries give context keys; null while no policy is loaded.
    [[nodiscard]] const ContextKeyNumbers* context_key_numbers() const noexcept { return context_keys_.get(); }
    // The active policies, the only ones Cedar sees.
    [[nodiscard]] const cedar::PolicySet& policy_set() const noexcept { return policy_set_; }
    [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
    [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }

    // The next snapshot with `added` merged in, in O(n + k log k) for k
    // policies added to n. Their ids must be new and distinct: the policy set
    // refuses an active id it holds or that repeats.
    [[nodiscard]] Result<PolicySnapshot> with(std::span<const std::shared_ptr<const LoadedPolicy>> added) const;
    [[nodiscard]] Result<PolicySnapshot> with(LoadedPolicy policy) const;
    // The next snapshot without the policy `id`, in O(n). Context keys are
    // numbered anew, so the table holds only what the policies left need.
    [[nodiscard]] PolicySnapshot without(std::string_view id) const;

private:
    // Every policy ever published in this snapshot's line that it still
    // holds; the vectors below point into it and copy as raw memory, so
    // publishing the next snapshot allocates nothing per loaded policy.
    base::SharedStack<std::shared_ptr<const LoadedPolicy>> owned_;
    std::vector<SelectionEntry> entries_;  // in selection order
    std::shared_ptr<const ContextKeyNumbers> context_keys_;
    std::vector<LoadedPolicyPtr> by_id_;  // ascending id, for lookups
    cedar::PolicySet policy_set_;
};

}  // namespace hm::policy
