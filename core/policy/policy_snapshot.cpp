/*
 * Builds each next immutable snapshot from the current one: with merges newly loaded policies in,
 * and without drops one policy by id. Both rebuild the context-key numbering, the by-id list and
 * the selection entries, which point at LoadedPolicy objects kept alive by owned_. Only active
 * policies enter the Cedar policy set, while inactive ones stay in the lists. If the set refuses
 * the added policies, with returns an error and leaves the current snapshot as it was.
 */
#include "core/policy/policy_snapshot.hpp"

#include <algorithm>
#include <utility>

#include "base/sorted_merge.hpp"
#include "base/text_order.hpp"

namespace hm::policy {
namespace {

// Lower complexity comes first, with ties broken by id. For example, (2,"b") comes before (3,"a"),
// which comes before (3,"c").
bool selected_before(const LoadedPolicy& a, const LoadedPolicy& b) {
    if (a.analysis.complexity != b.analysis.complexity) return a.analysis.complexity < b.analysis.complexity;
    return a.record.id < b.record.id;
}

bool entry_before(const SelectionEntry& a, const SelectionEntry& b) { return selected_before(*a.policy, *b.policy); }

bool id_before(LoadedPolicyPtr a, LoadedPolicyPtr b) { return a->record.id < b->record.id; }

auto id_lower_bound(const std::vector<const LoadedPolicy*>& by_id, std::string_view id) {
    return std::lower_bound(by_id.begin(), by_id.end(), id,
                            [](const LoadedPolicy* p, std::string_view key) { return p->record.id < key; });
}

}  // namespace

// The id is found by binary search over by_id_, and only an exact match is returned, else null.
const LoadedPolicy* PolicySnapshot::find(std::string_view id) const noexcept {
    const auto it = id_lower_bound(by_id_, id);
    return it != by_id_.end() && (*it)->record.id == id ? *it : nullptr;
}

const PolicyAnalysis* PolicySnapshot::analysis(std::string_view id) const noexcept {
    const LoadedPolicy* loaded = find(id);
    return loaded == nullptr ? nullptr : &loaded->analysis;
}

Result<PolicySnapshot> PolicySnapshot::with(std::span<const std::shared_ptr<const LoadedPolicy>> added) const {
    std::vector<cedar::Policy> active;
    for (const std::shared_ptr<const LoadedPolicy>& policy : added)
        // An inactive policy is kept, but Cedar never sees it.
        if (policy->record.active) active.push_back(policy->parsed);
    // The set is joined first, so a refused policy fails before any other state is built.
    auto joined = policy_set_.with(std::move(active));
    if (!joined)
        return std::unexpected(AuthzError(ErrorKind::PolicySyntax, "Failed to add policy to set: " + joined.error()));

    PolicySnapshot next;
    next.policy_set_ = std::move(*joined);
    next.owned_ = owned_;
    // owned spans just the newly pushed policies. The lists built from it cover only these and are
    // merged with the current lists below.
    const std::span<const std::shared_ptr<const LoadedPolicy>> owned =
        next.owned_.push(std::vector<std::shared_ptr<const LoadedPolicy>>(added.begin(), added.end()));
    std::vector<LoadedPolicyPtr> fresh;
    fresh.reserve(owned.size());
    for (const std::shared_ptr<const LoadedPolicy>& policy : owned) fresh.push_back(policy.get());
    next.context_keys_ = number_context_keys(context_keys_, fresh);

    std::vector<LoadedPolicyPtr> by_id;
    by_id.reserve(fresh.size());
    // Each new policy's key is its id text, which yields the id order.
    for (const std::uint32_t i : base::sorted_order(fresh.size(), [&](std::size_t i, std::string& block) {
             block += fresh[i]->record.id;
             return std::uint64_t{0};
         }))
        by_id.push_back(fresh[i]);

    // Selection order is complexity, then id: the id order regrouped stably
    // by complexity, so the ids are sorted once.
    std::vector<std::pair<std::uint8_t, LoadedPolicyPtr>> by_complexity;
    by_complexity.reserve(by_id.size());
    for (const LoadedPolicyPtr policy : by_id) by_complexity.emplace_back(policy->analysis.complexity, policy);
    // The sort is stable, so equal complexities keep their id order. For example, ids a(3), b(1)
    // and c(3) become b, a, c.
    std::stable_sort(by_complexity.begin(), by_complexity.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SelectionEntry> entries;
    entries.reserve(by_complexity.size());
    for (const auto& [complexity, policy] : by_complexity) entries.push_back(selection_entry(*policy, *next.context_keys_));

    // Both inputs of each merge are already in the same order, so one linear merge per list keeps
    // the stated bound.
    next.entries_ = base::merged<SelectionEntry>(entries_, entries, entry_before);
    next.by_id_ = base::merged<LoadedPolicyPtr>(by_id_, by_id, id_before);
    return next;
}

Result<PolicySnapshot> PolicySnapshot::with(LoadedPolicy policy) const {
    // The single policy gets its own shared owner and then takes the batch path.
    const std::shared_ptr<const LoadedPolicy> added[] = {std::make_shared<const LoadedPolicy>(std::move(policy))};
    return with(added);
}

PolicySnapshot PolicySnapshot::without(std::string_view id) const {
    PolicySnapshot next;
    // Owns what remains, so the dropped policy goes with the last snapshot
    // that still holds it.
    std::vector<std::shared_ptr<const LoadedPolicy>> kept;
    // The kept policies are gathered into one level of the new snapshot's stack.
    owned_.each([&](const std::shared_ptr<const LoadedPolicy>& p) {
        if (p->record.id != id) kept.push_back(p);
    });
    next.owned_.push(std::move(kept));
    next.policy_set_ = policy_set_.without([&](const cedar::Policy& policy) { return policy.id().str() == id; });
    next.by_id_.reserve(by_id_.size());
    for (const LoadedPolicy* p : by_id_)
        if (p->record.id != id) next.by_id_.push_back(p);
    // Numbering starts from no table, so keys read only by the dropped policy disappear. Every
    // remaining entry is rebuilt against the new table.
    next.context_keys_ = number_context_keys(nullptr, next.by_id_);
    next.entries_.reserve(entries_.size());
    for (const SelectionEntry& entry : entries_)
        if (entry.policy->record.id != id) next.entries_.push_back(selection_entry(*entry.policy, *next.context_keys_));
    return next;
}

}  // namespace hm::policy
