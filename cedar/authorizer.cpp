/*
 * Decides a request by evaluating only the policies the set's index offers as candidates, sorting
 * each satisfied one into permits or forbids and recording evaluation failures, then denying
 * whenever a forbid holds or no permit does.
 */
#include "cedar/authorizer.hpp"

#include <algorithm>
#include <span>

#include "cedar/evaluator.hpp"

namespace cedar {

Response authorize(const PolicySet& policies, const Request& request, const Entities& entities) {
    Evaluator evaluator(request, entities);
    std::vector<PolicyId> permits;
    std::vector<PolicyId> forbids;
    Response response;
    const std::span<const Policy* const> all = policies.policies();
    // Each candidate group is a span of positions into policies(), which is how a position turns
    // into a Policy below.
    for (std::span<const ScopeIndex::Position> positions : policies.candidates(request)) {
        for (const ScopeIndex::Position position : positions) {
            const Policy& p = *all[position];
            auto sat = evaluator.satisfied(p);
            // A failing policy is recorded and skipped, so it neither permits nor forbids.
            if (!sat) {
                response.errors.push_back(PolicyError{p.id(), "error while evaluating policy `" + p.id().str() +
                                                                   "`: " + sat.error().message});
                continue;
            }
            if (!*sat) continue;
            (p.effect() == Effect::Permit ? permits : forbids).push_back(p.id());
        }
    }
    if (forbids.empty() && !permits.empty()) {
        response.decision = Decision::Allow;
        response.determining = std::move(permits);
    } else {
        response.decision = Decision::Deny;
        response.determining = std::move(forbids);
    }
    // Sorting makes both lists independent of the order in which candidates were visited.
    std::sort(response.determining.begin(), response.determining.end());
    std::sort(response.errors.begin(), response.errors.end(),
              [](const PolicyError& a, const PolicyError& b) { return a.policy < b.policy; });
    return response;
}

}  // namespace cedar
