/*
 * Files policy positions in three lists, sorted by the entity that a principal, resource or action
 * equality names, plus a rest list, and answers a request with the matching range of each. with()
 * copies the old lists and merges in newly sorted positions after policies are appended. kept()
 * renumbers positions after removals. candidates() binary-searches each keyed list for the
 * request's uid. Every comparison reads the key back from the policy at a position, so each call
 * needs the same policies span the index was built against.
 */
#include "cedar/scope_index.hpp"

#include <algorithm>

#include "base/sorted_merge.hpp"
#include "base/text_order.hpp"

namespace cedar {
namespace {

enum class Key { Principal, Resource, Action };

const EntityUid& key_of(const Policy& policy, Key key) {
    switch (key) {
        case Key::Principal: return policy.principal().entity;
        case Key::Resource: return policy.resource().entity;
        case Key::Action: break;
    }
    // Only Key::Action gets here; with() files a policy under this key only when its action
    // constraint is Eq, and the first entity is the key.
    return policy.action().entities.front();
}

// Positions equal to `uid` in a list ordered by key then position.
std::span<const ScopeIndex::Position> keyed(std::span<const Policy* const> policies, const std::vector<ScopeIndex::Position>& list,
                                            Key key, const EntityUid& uid) {
    const auto below = [&](ScopeIndex::Position p, const EntityUid& u) { return key_of(*policies[p], key) < u; };
    const auto above = [&](const EntityUid& u, ScopeIndex::Position p) { return u < key_of(*policies[p], key); };
    // lower_bound finds the first position whose key is not below uid, and upper_bound from there
    // stops at the first key above it, so a uid no policy names yields an empty span.
    const auto first = std::lower_bound(list.begin(), list.end(), uid, below);
    const auto last = std::upper_bound(first, list.end(), uid, above);
    return {first, last};
}

// `list` with the new positions `added` merged in by key. They are larger
// than every position of `list`, so stable steps keep equal keys in position
// order.
std::vector<ScopeIndex::Position> merged_keyed(std::span<const Policy* const> policies,
                                               const std::vector<ScopeIndex::Position>& list, Key key,
                                               std::vector<ScopeIndex::Position> added) {
    // Ordered as (type, id): the type, a NUL that no type name holds, the id.
    const std::vector<std::uint32_t> order = base::sorted_order(added.size(), [&](std::size_t i, std::string& block) {
        const EntityUid& uid = key_of(*policies[added[i]], key);
        block.append(uid.type.str()).push_back('\0');
        block.append(uid.id);
        return std::uint64_t{0};
    });
    std::vector<ScopeIndex::Position> sorted;
    sorted.reserve(added.size());
    // order lists indices into `added` in key order; mapping them back gives the new positions
    // sorted by key, ready to merge.
    for (const std::uint32_t i : order) sorted.push_back(added[i]);
    const auto by_key = [&](ScopeIndex::Position a, ScopeIndex::Position b) {
        return key_of(*policies[a], key) < key_of(*policies[b], key);
    };
    return base::merged<ScopeIndex::Position>(list, sorted, by_key);
}

std::vector<ScopeIndex::Position> kept_positions(const std::vector<ScopeIndex::Position>& list,
                                                 std::span<const ScopeIndex::Position> moved_to) {
    std::vector<ScopeIndex::Position> out;
    out.reserve(list.size());
    // Dropped positions are skipped and the rest renumbered; because new positions keep the old
    // order, the list stays ordered by key, then position.
    for (const ScopeIndex::Position p : list)
        if (moved_to[p] != ScopeIndex::kDropped) out.push_back(moved_to[p]);
    return out;
}

}  // namespace

ScopeIndex ScopeIndex::with(std::span<const Policy* const> policies, Position first) const {
    std::vector<Position> principal, resource, action;
    ScopeIndex out;
    // An upper bound: the old rest plus every new policy, though some of them go to the keyed
    // lists instead.
    out.rest_.reserve(rest_.size() + policies.size() - first);
    out.rest_.assign(rest_.begin(), rest_.end());
    for (auto position = first; position < policies.size(); ++position) {
        const Policy& policy = *policies[position];
        // Only the first equality counts: a policy with both principal and resource Eq is filed
        // under principal alone, which keeps the four lists disjoint.
        if (policy.principal().kind == EntityConstraint::Kind::Eq) principal.push_back(position);
        else if (policy.resource().kind == EntityConstraint::Kind::Eq) resource.push_back(position);
        else if (policy.action().kind == ActionConstraint::Kind::Eq) action.push_back(position);
        else out.rest_.push_back(position);
    }
    out.by_principal_ = merged_keyed(policies, by_principal_, Key::Principal, std::move(principal));
    out.by_resource_ = merged_keyed(policies, by_resource_, Key::Resource, std::move(resource));
    out.by_action_ = merged_keyed(policies, by_action_, Key::Action, std::move(action));
    return out;
}

ScopeIndex ScopeIndex::kept(std::span<const Position> moved_to) const {
    ScopeIndex out;
    out.by_principal_ = kept_positions(by_principal_, moved_to);
    out.by_resource_ = kept_positions(by_resource_, moved_to);
    out.by_action_ = kept_positions(by_action_, moved_to);
    out.rest_ = kept_positions(rest_, moved_to);
    return out;
}

std::array<std::span<const ScopeIndex::Position>, 4> ScopeIndex::candidates(std::span<const Policy* const> policies,
                                                                            const Request& request) const {
    // The rest list is returned whole, since no key can rule its policies out.
    return {keyed(policies, by_principal_, Key::Principal, request.principal),
            keyed(policies, by_resource_, Key::Resource, request.resource),
            keyed(policies, by_action_, Key::Action, request.action), rest_};
}

}  // namespace cedar
