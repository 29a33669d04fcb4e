#include "cedar/scope_index.hpp"

namespace cedar {

void ScopeIndex::add(const Policy& policy, std::size_t position) {
    if (policy.principal().kind == EntityConstraint::Kind::Eq) {
        by_principal_[policy.principal().entity].push_back(position);
    } else if (policy.resource().kind == EntityConstraint::Kind::Eq) {
        by_resource_[policy.resource().entity].push_back(position);
    } else if (policy.action().kind == ActionConstraint::Kind::Eq) {
        by_action_[policy.action().entities.front()].push_back(position);
    } else {
        rest_.push_back(position);
    }
}

std::span<const std::size_t> ScopeIndex::bucket(const Buckets& buckets, const EntityUid& uid) {
    if (buckets.empty()) return {};
    const auto it = buckets.find(uid);
    if (it == buckets.end()) return {};
    return it->second;
}

std::array<std::span<const std::size_t>, 4> ScopeIndex::candidates(const Request& request) const {
    return {bucket(by_principal_, request.principal), bucket(by_resource_, request.resource),
            bucket(by_action_, request.action), rest_};
}

}  // namespace cedar
