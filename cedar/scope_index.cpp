#include "cedar/scope_index.hpp"

#include <algorithm>

namespace cedar {
namespace {

enum class Key { Principal, Resource, Action };

const EntityUid& key_of(const Policy& policy, Key key) {
    switch (key) {
        case Key::Principal: return policy.principal().entity;
        case Key::Resource: return policy.resource().entity;
        case Key::Action: break;
    }
    return policy.action().entities.front();
}

// Positions equal to `uid` in a list ordered by key then position.
std::span<const ScopeIndex::Position> keyed(std::span<const Policy* const> policies, const std::vector<ScopeIndex::Position>& list,
                                            Key key, const EntityUid& uid) {
    const auto below = [&](ScopeIndex::Position p, const EntityUid& u) { return key_of(*policies[p], key) < u; };
    const auto above = [&](const EntityUid& u, ScopeIndex::Position p) { return u < key_of(*policies[p], key); };
    const auto first = std::lower_bound(list.begin(), list.end(), uid, below);
    const auto last = std::upper_bound(first, list.end(), uid, above);
    return {first, last};
}

// The new position is the largest, so it goes after every equal key.
void insert_keyed(std::span<const Policy* const> policies, std::vector<ScopeIndex::Position>& list, Key key,
                  ScopeIndex::Position position) {
    const EntityUid& uid = key_of(*policies[position], key);
    const auto at = std::upper_bound(list.begin(), list.end(), uid, [&](const EntityUid& u, ScopeIndex::Position p) {
        return u < key_of(*policies[p], key);
    });
    list.insert(at, position);
}

}  // namespace

void ScopeIndex::add(std::span<const Policy* const> policies, Position position) {
    const Policy& policy = *policies[position];
    if (policy.principal().kind == EntityConstraint::Kind::Eq) {
        insert_keyed(policies, by_principal_, Key::Principal, position);
    } else if (policy.resource().kind == EntityConstraint::Kind::Eq) {
        insert_keyed(policies, by_resource_, Key::Resource, position);
    } else if (policy.action().kind == ActionConstraint::Kind::Eq) {
        insert_keyed(policies, by_action_, Key::Action, position);
    } else {
        rest_.push_back(position);
    }
}

std::array<std::span<const ScopeIndex::Position>, 4> ScopeIndex::candidates(std::span<const Policy* const> policies,
                                                                            const Request& request) const {
    return {keyed(policies, by_principal_, Key::Principal, request.principal),
            keyed(policies, by_resource_, Key::Resource, request.resource),
            keyed(policies, by_action_, Key::Action, request.action), rest_};
}

}  // namespace cedar
