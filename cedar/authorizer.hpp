// The authorization decision over a policy set.
#pragma once

#include <string>
#include <vector>

#include "cedar/entities.hpp"
#include "cedar/policy.hpp"
#include "cedar/policy_set.hpp"
#include "cedar/request.hpp"

namespace cedar {

enum class Decision { Allow, Deny };

struct PolicyError {
    PolicyId policy;
    std::string message;
};

struct Response {
    Decision decision = Decision::Deny;
    // Satisfied permits on Allow, satisfied forbids on Deny; sorted by id.
    std::vector<PolicyId> determining;
    // Policies whose evaluation failed, sorted by id. They count as not satisfied.
    std::vector<PolicyError> errors;
};

// Allow when some permit is satisfied and no forbid is.
[[nodiscard]] Response authorize(const PolicySet& policies, const Request& request, const Entities& entities);

}  // namespace cedar
