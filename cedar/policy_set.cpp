#include "cedar/policy_set.hpp"

#include <algorithm>

#include "cedar/parser.hpp"

namespace cedar {

std::expected<PolicySet, ParseError> PolicySet::parse(std::string_view text) {
    auto policies = parse_policies(text);
    if (!policies) return std::unexpected(policies.error());
    PolicySet set;
    for (auto& p : *policies) {
        // Generated ids are distinct.
        auto added = set.add(std::move(p));
        (void)added;
    }
    return set;
}

auto PolicySet::id_lower_bound(std::string_view id) const -> std::vector<ScopeIndex::Position>::const_iterator {
    return std::lower_bound(by_id_.begin(), by_id_.end(), id, [&](ScopeIndex::Position p, std::string_view key) {
        return std::string_view(policies_[p]->id().str()) < key;
    });
}

std::expected<void, std::string> PolicySet::add(Policy policy) {
    const auto at = id_lower_bound(policy.id().str());
    if (at != by_id_.end() && policies_[*at]->id() == policy.id())
        return std::unexpected("duplicate template or policy id `" + policy.id().str() + "`");
    const auto position = static_cast<ScopeIndex::Position>(policies_.size());
    by_id_.insert(at, position);
    policies_.push_back(owned_.push(std::move(policy)));
    scope_index_.add(policies_, position);
    return {};
}

const Policy* PolicySet::find(std::string_view id) const noexcept {
    const auto at = id_lower_bound(id);
    return at != by_id_.end() && policies_[*at]->id().str() == id ? policies_[*at] : nullptr;
}

}  // namespace cedar
