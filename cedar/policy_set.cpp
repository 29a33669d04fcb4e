/*
 * Builds policy sets without changing the source set: `with` and `add` extend a copy, and
 * `without` rebuilds a compacted one. Policies live in a shared stack and are seen through
 * pointers in policies_. by_id_ keeps positions sorted by id for binary search. The scope index is
 * extended or remapped in step, so all three always describe the same policies.
 */
#include "cedar/policy_set.hpp"

#include <algorithm>

#include "base/sorted_merge.hpp"
#include "base/text_order.hpp"
#include "cedar/parser.hpp"

namespace cedar {

std::expected<PolicySet, ParseError> PolicySet::parse(std::string_view text) {
    auto policies = parse_policies(text);
    if (!policies) return std::unexpected(policies.error());
    // Generated ids are distinct, so the set takes them all.
    auto set = PolicySet{}.with(std::move(*policies));
    return set ? std::move(*set) : PolicySet{};
}

auto PolicySet::id_lower_bound(std::string_view id) const -> std::vector<ScopeIndex::Position>::const_iterator {
    // Requires by_id_ sorted by id text, which `with` and `without` both keep.
    return std::lower_bound(by_id_.begin(), by_id_.end(), id,
                            [&](ScopeIndex::Position p, std::string_view key) { return std::string_view(id_at(p)) < key; });
}

std::expected<void, std::string> PolicySet::add(Policy policy) {
    std::vector<Policy> one;
    one.push_back(std::move(policy));
    auto next = with(std::move(one));
    // On refusal this set is left unchanged, since it is assigned only after success.
    if (!next) return std::unexpected(std::move(next.error()));
    *this = std::move(*next);
    return {};
}

std::expected<PolicySet, std::string> PolicySet::with(std::vector<Policy> added) const {
    // Positions in `added` ordered by id, earlier first among equal ids.
    std::vector<ScopeIndex::Position> by_new_id = base::sorted_order(added.size(), [&](std::size_t i, std::string& block) {
        block += added[i].id().str();
        return std::uint64_t{0};
    });
    // Tracks the smallest index in `added` whose id repeats an earlier entry or one already
    // present. For ids [x, y, x], the order is [0, 2, 1], so index 2 is flagged and the message
    // names x.
    std::size_t first_duplicate = added.size();
    for (std::size_t k = 0; k < by_new_id.size(); ++k) {
        const std::size_t i = by_new_id[k];
        const bool repeats = k > 0 && added[by_new_id[k - 1]].id() == added[i].id();
        if (repeats || find(added[i].id().str()) != nullptr) first_duplicate = std::min(first_duplicate, i);
    }
    if (first_duplicate != added.size())
        return std::unexpected("duplicate template or policy id `" + added[first_duplicate].id().str() + "`");

    PolicySet out;
    out.owned_ = owned_;
    // New policies take positions from the old size onward, and by_new_id is shifted by that
    // amount before merging.
    const auto first = static_cast<ScopeIndex::Position>(policies_.size());
    out.policies_.reserve(policies_.size() + added.size());
    out.policies_.assign(policies_.begin(), policies_.end());
    for (const Policy& policy : out.owned_.push(std::move(added))) out.policies_.push_back(&policy);
    for (ScopeIndex::Position& p : by_new_id) p += first;
    out.by_id_ = base::merged<ScopeIndex::Position>(
        by_id_, by_new_id, [&](ScopeIndex::Position a, ScopeIndex::Position b) { return out.id_at(a) < out.id_at(b); });
    out.scope_index_ = scope_index_.with(out.policies_, first);
    return out;
}

PolicySet PolicySet::without(const std::function<bool(const Policy&)>& drop) const {
    // Maps each old position to its new one, with kDropped for removed policies.
    std::vector<ScopeIndex::Position> moved_to(policies_.size(), ScopeIndex::kDropped);
    std::vector<Policy> kept;
    kept.reserve(policies_.size());
    for (std::size_t p = 0; p < policies_.size(); ++p) {
        if (drop(*policies_[p])) continue;
        moved_to[p] = static_cast<ScopeIndex::Position>(kept.size());
        kept.push_back(*policies_[p]);
    }
    PolicySet out;
    // Copied into the new set's own stack, so a dropped policy goes with the
    // last set that holds it.
    for (const Policy& policy : out.owned_.push(std::move(kept))) out.policies_.push_back(&policy);
    out.by_id_.reserve(out.policies_.size());
    // Remapping the old id order keeps it sorted, since dropping never reorders the policies that
    // stay.
    for (const ScopeIndex::Position p : by_id_)
        if (moved_to[p] != ScopeIndex::kDropped) out.by_id_.push_back(moved_to[p]);
    out.scope_index_ = scope_index_.kept(moved_to);
    return out;
}

const Policy* PolicySet::find(std::string_view id) const noexcept {
    const auto at = id_lower_bound(id);
    // lower_bound gives the first id not less than `id`, so the equality test confirms the id is
    // present.
    return at != by_id_.end() && id_at(*at) == id ? policies_[*at] : nullptr;
}

}  // namespace cedar
