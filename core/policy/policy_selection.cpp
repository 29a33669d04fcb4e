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

bool refs_admit(const PolicyAnalysis& analysis, EntityRefs ids) {
    return refs_admit_entity(ids.principal, analysis.principal_refs) &&
           refs_admit_entity(ids.action, analysis.action_refs) &&
           refs_admit_entity(ids.resource, analysis.resource_refs);
}

// Whether a policy can take part at all, whatever the ids.
bool selectable(const PolicyAnalysis& analysis, const json::Value& context) {
    return analysis.active && (analysis.is_forbid || context_has_keys(context, analysis.context_keys));
}

}  // namespace

Selection select_policies(const PolicySnapshot& loaded, EntityRefs ids, const json::Value& context) {
    Selection out;
    // The snapshot keeps the selection order, so one ordered pass suffices.
    for (const LoadedPolicyPtr& policy : loaded.in_selection_order())
        if (selectable(policy->analysis, context) && refs_admit(policy->analysis, ids)) out.push_back(policy);
    return out;
}

std::pair<Selection, Selection> select_policies(const PolicySnapshot& loaded, EntityRefs first, EntityRefs second,
                                                const json::Value& context) {
    std::pair<Selection, Selection> out;
    for (const LoadedPolicyPtr& policy : loaded.in_selection_order()) {
        if (!selectable(policy->analysis, context)) continue;
        if (refs_admit(policy->analysis, first)) out.first.push_back(policy);
        if (refs_admit(policy->analysis, second)) out.second.push_back(policy);
    }
    return out;
}

ResolvedEntityTypes resolve_entity_types(EntityRefs refs, ResolvedEntityTypes proposed, const Selection& selection) {
    if (selection.empty()) return proposed;
    const PolicyAnalysis& first = selection.front()->analysis;
    auto pick = [](std::string_view ref, std::string& proposed_type, const std::string& inferred) {
        if (ref.find("::") == std::string_view::npos) proposed_type = inferred;
    };
    pick(refs.principal, proposed.principal_type, first.principal_type);
    pick(refs.action, proposed.action_type, first.action_type);
    pick(refs.resource, proposed.resource_type, first.resource_type);
    return proposed;
}

}  // namespace hm::policy
