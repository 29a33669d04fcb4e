// Positions of a policy set's policies grouped by what their scope requires,
// so that a request visits only the policies whose scope can match it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cedar/policy.hpp"
#include "cedar/request.hpp"

namespace cedar {

// Flat sorted lists of positions, so that copying the index (as every
// published policy snapshot does) moves memory and allocates nothing per policy.
class ScopeIndex {
public:
    using Position = std::uint32_t;
    static constexpr Position kDropped = UINT32_MAX;

    // This index with each policy from `first` to the end of `policies` (the
    // ones just appended) filed too, under the first of its principal,
    // resource and action equality constraints; a policy with none of them
    // (only `in`, `is` or no constraints) goes to the rest. Costs one copy of
    // the lists and O(k log n) comparisons for k new policies.
    [[nodiscard]] ScopeIndex with(std::span<const Policy* const> policies, Position first) const;

    // The index of the policies that stay, each at its new position:
    // `moved_to[p]` is where the policy at p went, or kDropped. The new
    // positions must keep the old order.
    [[nodiscard]] ScopeIndex kept(std::span<const Position> moved_to) const;

    // Disjoint lists whose union holds every policy whose scope can match
    // `request`; each list is in insertion order. Policies left out have a
    // scope that cannot match, and a scope test never fails, so skipping
    // them changes no decision and hides no error.
    [[nodiscard]] std::array<std::span<const Position>, 4> candidates(std::span<const Policy* const> policies,
                                                                     const Request& request) const;

private:
    // Each keyed list is ordered by its key, then by position.
    std::vector<Position> by_principal_;
    std::vector<Position> by_resource_;
    std::vector<Position> by_action_;
    std::vector<Position> rest_;
};

}  // namespace cedar
