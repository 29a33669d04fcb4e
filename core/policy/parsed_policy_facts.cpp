// The analysis's view of a policy parsed by the Cedar layer.
#include "core/policy/policy_analysis.hpp"

namespace hm::policy {

ParsedPolicyFacts facts_of(const cedar::Policy& parsed) {
    ParsedPolicyFacts facts;
    facts.is_forbid = parsed.effect() == cedar::Effect::Forbid;
    for (const cedar::Annotation& annotation : parsed.annotations())
        facts.annotations.emplace(annotation.key, annotation.value);
    return facts;
}

}  // namespace hm::policy
