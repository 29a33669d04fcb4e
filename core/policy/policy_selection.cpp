/*
 * Filters a snapshot's selection entries, already in complexity-then-id order, down to those that
 * may concern a request, and settles entity types from the first of them. An entry passes when it
 * is active, when it is a forbid or the context holds every key it reads, and when its references
 * admit each of the three ids. The two-triple form tests eligibility once per entry and the
 * references once per triple.
 */
#include "core/policy/policy_selection.hpp"

#include <algorithm>

#include "core/policy/entity_refs.hpp"

namespace hm::policy {
namespace {

// A context that is not an object holds no keys, while an object context passes an empty key list.
bool context_has_keys(const json::Value& context, const std::vector<std::string>& keys) {
    const json::Object* object = context.if_object();
    if (object == nullptr) return false;
    return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) { return object->contains(key); });
}

// Whether a policy can take part at all, whatever the ids: it is active, and
// a permit needs every context key it reads.
bool selectable(const SelectionEntry& entry, const ContextKeysPresent& present, const json::Value& context) {
    if (!entry.active) return false;
    // A forbid is kept whatever the context lacks, so missing keys never drop a denial.
    if (entry.is_forbid || entry.context_key_count == 0) return true;
    if (!present.is_object()) return false;
    // When a policy reads more keys than its entry holds numbered, lookup falls back to matching
    // names in the context against the full analysed list.
    if (entry.context_key_count > SelectionEntry::kKeysHeld)
        return context_has_keys(context, entry.policy->analysis.context_keys);
    for (std::size_t i = 0; i < entry.context_key_count; ++i)
        if (!present.holds(entry.context_keys[i])) return false;
    return true;
}

// The any_ flags skip the token scan for sides whose references admit every id.
bool refs_admit(const SelectionEntry& entry, EntityRefs ids) {
    const PolicyAnalysis& analysis = entry.policy->analysis;
    return (entry.any_principal || refs_admit_entity(ids.principal, analysis.principal_refs)) &&
           (entry.any_action || refs_admit_entity(ids.action, analysis.action_refs)) &&
           (entry.any_resource || refs_admit_entity(ids.resource, analysis.resource_refs));
}

}  // namespace

Selection select_policies(const PolicySnapshot& loaded, EntityRefs ids, const json::Value& context) {
    Selection out;
    const ContextKeysPresent present(loaded.context_key_numbers(), context);
    // The snapshot keeps the selection order, so one ordered pass suffices.
    for (const SelectionEntry& entry : loaded.selection_entries())
        if (selectable(entry, present, context) && refs_admit(entry, ids)) out.push_back(&entry);
    return out;
}

std::pair<Selection, Selection> select_policies(const PolicySnapshot& loaded, EntityRefs first, EntityRefs second,
                                                const json::Value& context) {
    std::pair<Selection, Selection> out;
    const ContextKeysPresent present(loaded.context_key_numbers(), context);
    for (const SelectionEntry& entry : loaded.selection_entries()) {
        if (!selectable(entry, present, context)) continue;
        if (refs_admit(entry, first)) out.first.push_back(&entry);
        if (refs_admit(entry, second)) out.second.push_back(&entry);
    }
    return out;
}

// Only the first selected policy, the least complex one with the lowest id among ties, is
// consulted. For example, refs "alice", "Action::read" and "doc1", with a first policy inferring
// Agent and File, give Agent, the proposed action type and File.
ResolvedEntityTypes resolve_entity_types(EntityRefs refs, ResolvedEntityTypes proposed, const Selection& selection) {
    if (selection.empty()) return proposed;
    const PolicyAnalysis& first = selection.front()->policy->analysis;
    auto pick = [](std::string_view ref, std::string& proposed_type, const std::string& inferred) {
        if (ref.find("::") == std::string_view::npos) proposed_type = inferred;
    };
    pick(refs.principal, proposed.principal_type, first.principal_type);
    pick(refs.action, proposed.action_type, first.action_type);
    pick(refs.resource, proposed.resource_type, first.resource_type);
    return proposed;
}

}  // namespace hm::policy
