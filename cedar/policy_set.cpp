#include "cedar/policy_set.hpp"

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

std::expected<void, std::string> PolicySet::add(Policy policy) {
    auto [it, inserted] = index_.try_emplace(policy.id().str(), policies_.size());
    if (!inserted) return std::unexpected("duplicate template or policy id `" + policy.id().str() + "`");
    scope_index_.add(policy, policies_.size());
    policies_.push_back(std::move(policy));
    return {};
}

const Policy* PolicySet::find(std::string_view id) const noexcept {
    auto it = index_.find(std::string(id));
    return it == index_.end() ? nullptr : &policies_[it->second];
}

}  // namespace cedar
