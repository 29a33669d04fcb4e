#include "core/policy/policy_selection.hpp"

#include <algorithm>

#include "core/policy/entity_refs.hpp"

namespace hm::policy {
namespace {

bool context_has_keys(const json::Value& context, const std::vector<std::string>& keys) {
    if (keys.empty()) return true;
    const json::Object* object = context.if_object();
    if (object == nullptr) return false;
    return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) { return object->contains(key); });
}

}  // namespace

std::vector<std::string> select_policies(const AnalysisMap& analyses, std::string_view principal_id,
                                         std::string_view action_id, std::string_view resource_id,
                                         const json::Value& context) {
    struct Candidate {
        std::uint8_t complexity;
        const std::string* id;
    };
    std::vector<Candidate> retained;
    for (const auto& [id, analysis] : analyses) {
        if (!analysis.active) continue;
        if (!refs_admit_entity(principal_id, analysis.principal_refs) ||
            !refs_admit_entity(action_id, analysis.action_refs) ||
            !refs_admit_entity(resource_id, analysis.resource_refs))
            continue;
        if (!analysis.is_forbid && !context_has_keys(context, analysis.context_keys)) continue;
        retained.push_back({analysis.complexity, &id});
    }
    std::sort(retained.begin(), retained.end(), [](const Candidate& a, const Candidate& b) {
        if (a.complexity != b.complexity) return a.complexity < b.complexity;
        return *a.id < *b.id;
    });
    std::vector<std::string> ids;
    ids.reserve(retained.size());
    for (const Candidate& c : retained) ids.push_back(*c.id);
    return ids;
}

ResolvedEntityTypes resolve_entity_types(const AnalysisMap& analyses, EntityRefs refs, ResolvedEntityTypes proposed,
                                         const std::vector<std::string>& selection) {
    if (selection.empty()) return proposed;
    const auto it = analyses.find(selection.front());
    if (it == analyses.end()) return proposed;
    const PolicyAnalysis& first = it->second;
    auto pick = [](std::string_view ref, std::string& proposed_type, const std::string& inferred) {
        if (ref.find("::") == std::string_view::npos) proposed_type = inferred;
    };
    pick(refs.principal, proposed.principal_type, first.principal_type);
    pick(refs.action, proposed.action_type, first.action_type);
    pick(refs.resource, proposed.resource_type, first.resource_type);
    return proposed;
}

}  // namespace hm::policy
