// The analysis's view of a policy parsed by the Cedar layer.
#include "cedar/parser.hpp"
#include "core/policy/policy_analysis.hpp"

namespace hm::policy {

std::optional<ParsedPolicyFacts> parse_policy_facts(std::string_view code) {
    auto parsed = cedar::parse_policy(code);
    if (!parsed) return std::nullopt;
    ParsedPolicyFacts facts;
    facts.is_forbid = parsed->effect() == cedar::Effect::Forbid;
    for (const cedar::Annotation& annotation : parsed->annotations())
        facts.annotations.emplace(annotation.key, annotation.value);
    return facts;
}

Result<PolicyAnalysis> analyze_policy(const Policy& policy) {
    return analyze_policy(policy, parse_policy_facts(policy.code));
}

}  // namespace hm::policy
