// Per-request pre-selection of the loaded policies that can concern a request,
// in a fixed order, and the entity types under which the request is presented.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json/value.hpp"
#include "core/policy/policy_analysis.hpp"

namespace hm::policy {

using AnalysisMap = std::unordered_map<std::string, PolicyAnalysis>;

struct ResolvedEntityTypes {
    std::string principal_type;
    std::string action_type;
    std::string resource_type;
    friend bool operator==(const ResolvedEntityTypes&, const ResolvedEntityTypes&) = default;
};

// Ids of the policies whose references admit the three ids and whose context
// keys the context holds (forbids need none), by complexity, then id.
[[nodiscard]] std::vector<std::string> select_policies(const AnalysisMap& analyses, std::string_view principal_id,
                                                       std::string_view action_id, std::string_view resource_id,
                                                       const json::Value& context);

struct EntityRefs {
    std::string_view principal, action, resource;
};

// A type written in the reference ("Type::id") wins; a bare id takes the type
// the first selected policy's analysis inferred, or the proposed one.
[[nodiscard]] ResolvedEntityTypes resolve_entity_types(const AnalysisMap& analyses, EntityRefs refs,
                                                       ResolvedEntityTypes proposed,
                                                       const std::vector<std::string>& selection);

}  // namespace hm::policy
