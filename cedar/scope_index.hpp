// Positions of a policy set's policies grouped by what their scope requires,
// so that a request visits only the policies whose scope can match it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <unordered_map>
#include <vector>

#include "cedar/entity_uid.hpp"
#include "cedar/policy.hpp"
#include "cedar/request.hpp"

namespace cedar {

class ScopeIndex {
public:
    // Files the policy at `position` under the first of its principal,
    // resource and action equality constraints; a policy with none of them
    // (only `in`, `is` or no constraints) goes to the list of the rest.
    void add(const Policy& policy, std::size_t position);

    // Disjoint lists whose union holds every policy whose scope can match
    // `request`; each list is in insertion order. Policies left out have a
    // scope that cannot match, and a scope test never fails, so skipping
    // them changes no decision and hides no error.
    [[nodiscard]] std::array<std::span<const std::size_t>, 4> candidates(const Request& request) const;

private:
    using Buckets = std::unordered_map<EntityUid, std::vector<std::size_t>, EntityUidHash>;

    [[nodiscard]] static std::span<const std::size_t> bucket(const Buckets& buckets, const EntityUid& uid);

    Buckets by_principal_;
    Buckets by_resource_;
    Buckets by_action_;
    std::vector<std::size_t> rest_;
};

}  // namespace cedar
