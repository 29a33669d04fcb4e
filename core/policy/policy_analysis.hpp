// Features derived once from a policy's text, annotations and metadata when it
// is loaded, so that requests only read precomputed facts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cedar/policy.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/policy.hpp"
#include "core/policy/enforcement_annotations.hpp"

namespace hm::policy {

struct PolicyAnalysis {
    std::string policy_id;
    std::vector<std::string> principal_refs;
    std::vector<std::string> action_refs;
    std::vector<std::string> resource_refs;
    std::vector<std::string> context_keys;
    std::string principal_type;
    std::string action_type;
    std::string resource_type;
    std::vector<std::string> intent_categories;  // ascending, distinct
    std::vector<std::string> requirements;       // ascending, distinct
    std::optional<Attenuation> attenuation;
    std::optional<Obligations> obligations;
    bool intent_required = false;
    bool is_forbid = false;
    std::optional<EnforcementEffect> enforcement_effect;
    std::uint8_t complexity = 1;  // 1..10
    // Copied from the policy: an inactive policy is loaded but never selected or evaluated.
    bool active = true;

    friend bool operator==(const PolicyAnalysis&, const PolicyAnalysis&) = default;
};

// What the analysis needs of the policy parsed as one static Cedar policy.
struct ParsedPolicyFacts {
    bool is_forbid = false;
    Annotations annotations;
};

// The facts of an already parsed policy.
[[nodiscard]] ParsedPolicyFacts facts_of(const cedar::Policy& parsed);

// The analysis of `policy` over its parsed facts (nothing: the text does not
// parse); fails only on malformed obligations or obligations on a forbid.
[[nodiscard]] Result<PolicyAnalysis> analyze_policy(const Policy& policy, const std::optional<ParsedPolicyFacts>& facts);

// Whitespace tokens of `text` holding `prefix` followed by "::", then those
// holding it followed by ".".
[[nodiscard]] std::vector<std::string> collect_scope_refs(std::string_view text, std::string_view prefix);

// The context attribute names `text` uses: the fixed time/location/emergency
// hits, then one name per token that begins with "context.".
[[nodiscard]] std::vector<std::string> collect_context_keys(std::string_view text);

}  // namespace hm::policy
