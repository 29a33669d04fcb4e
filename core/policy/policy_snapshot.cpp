#include "core/policy/policy_snapshot.hpp"

#include <algorithm>

namespace hm::policy {
namespace {

bool selected_before(const LoadedPolicy& a, const LoadedPolicy& b) {
    if (a.analysis.complexity != b.analysis.complexity) return a.analysis.complexity < b.analysis.complexity;
    return a.record.id < b.record.id;
}

auto id_lower_bound(const std::vector<const LoadedPolicy*>& by_id, std::string_view id) {
    return std::lower_bound(by_id.begin(), by_id.end(), id,
                            [](const LoadedPolicy* p, std::string_view key) { return p->record.id < key; });
}

}  // namespace

const LoadedPolicy* PolicySnapshot::find(std::string_view id) const noexcept {
    const auto it = id_lower_bound(by_id_, id);
    return it != by_id_.end() && (*it)->record.id == id ? *it : nullptr;
}

const PolicyAnalysis* PolicySnapshot::analysis(std::string_view id) const noexcept {
    const LoadedPolicy* loaded = find(id);
    return loaded == nullptr ? nullptr : &loaded->analysis;
}

Result<PolicySnapshot> PolicySnapshot::with(LoadedPolicy loaded) const {
    PolicySnapshot next;
    next.owned_ = owned_;
    const LoadedPolicyPtr policy = next.owned_.push(std::make_shared<const LoadedPolicy>(std::move(loaded)))->get();
    next.policy_set_ = policy_set_;
    // An inactive policy is kept, but Cedar never sees it.
    if (policy->record.active) {
        if (auto added = next.policy_set_.add(policy->parsed); !added)
            return std::unexpected(
                AuthzError(ErrorKind::PolicySyntax, "Failed to add policy to set: " + added.error()));
    }
    const auto by_id_at = id_lower_bound(by_id_, policy->record.id);
    next.by_id_.reserve(by_id_.size() + 1);
    next.by_id_.insert(next.by_id_.end(), by_id_.begin(), by_id_at);
    next.by_id_.push_back(policy);
    next.by_id_.insert(next.by_id_.end(), by_id_at, by_id_.end());

    const auto at = std::upper_bound(entries_.begin(), entries_.end(), policy,
                                     [](LoadedPolicyPtr a, const SelectionEntry& b) {
                                         return selected_before(*a, *b.policy);
                                     });
    next.context_keys_ =
        number_context_keys(context_keys_ ? context_keys_ : std::make_shared<const ContextKeyNumbers>(), *policy);
    next.entries_.reserve(entries_.size() + 1);
    next.entries_.insert(next.entries_.end(), entries_.begin(), at);
    next.entries_.push_back(selection_entry(*policy, *next.context_keys_));
    next.entries_.insert(next.entries_.end(), at, entries_.end());
    return next;
}

PolicySnapshot PolicySnapshot::without(std::string_view id) const {
    PolicySnapshot next;
    // Owns what remains, so the dropped policy goes with the last snapshot
    // that still holds it.
    owned_.each([&](const std::shared_ptr<const LoadedPolicy>& p) {
        if (p->record.id != id) next.owned_.push(p);
    });
    // Dropping policies from a set of distinct ids cannot fail.
    next.policy_set_ = *policy_set_without(policy_set_, [&](const std::string& other) { return other == id; });
    next.by_id_.reserve(by_id_.size());
    for (const LoadedPolicy* p : by_id_)
        if (p->record.id != id) next.by_id_.push_back(p);
    next.entries_.reserve(entries_.size());
    for (const SelectionEntry& entry : entries_)
        if (entry.policy->record.id != id) next.entries_.push_back(entry);
    // Numbers of keys no policy needs any more stay given; nothing reads them.
    next.context_keys_ = context_keys_;
    return next;
}

}  // namespace hm::policy
