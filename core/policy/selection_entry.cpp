/*
 * Numbers the context keys of loaded policies, builds each policy's SelectionEntry from those
 * numbers, and marks which numbered keys a request's context holds. number_context_keys must have
 * covered a policy before selection_entry runs on it, because selection_entry uses each key's
 * lookup without checking that it was found.
 */
#include "core/policy/selection_entry.hpp"

#include <algorithm>
#include <string_view>

#include "core/models/policy.hpp"
#include "core/policy/entity_refs.hpp"
#include "core/policy/policy_snapshot.hpp"

namespace hm::policy {

std::shared_ptr<const ContextKeyNumbers> number_context_keys(std::shared_ptr<const ContextKeyNumbers> numbers,
                                                             std::span<const LoadedPolicy* const> policies) {
    // grown stays null while every key is already numbered, so the shared table comes back
    // unchanged; it is copied at the first new key, and later new keys go into that copy.
    std::shared_ptr<ContextKeyNumbers> grown;
    if (!numbers) grown = std::make_shared<ContextKeyNumbers>();
    for (const LoadedPolicy* policy : policies) {
        for (const std::string& key : policy->analysis.context_keys) {
            const ContextKeyNumbers& current = grown ? *grown : *numbers;
            if (current.contains(key)) continue;
            if (!grown) grown = std::make_shared<ContextKeyNumbers>(*numbers);
            // A new key takes the table's current size, so numbers stay dense from 0: with 3 keys
            // numbered, the next new key gets 3.
            grown->emplace(key, static_cast<std::uint32_t>(grown->size()));
        }
    }
    if (grown) return grown;
    return numbers;
}

SelectionEntry selection_entry(const LoadedPolicy& policy, const ContextKeyNumbers& numbers) {
    const PolicyAnalysis& analysis = policy.analysis;
    SelectionEntry entry;
    entry.policy = &policy;
    entry.fragments = policy.fragments.view();
    entry.id_hash = policy_id_hash(policy.record.id);
    entry.active = analysis.active;
    entry.is_forbid = analysis.is_forbid;
    entry.any_principal = refs_admit_every_entity(analysis.principal_refs);
    entry.any_action = refs_admit_every_entity(analysis.action_refs);
    entry.any_resource = refs_admit_every_entity(analysis.resource_refs);
    const std::vector<std::string>& keys = analysis.context_keys;
    // The count stops at 255; keys are copied into the entry only when there are at most
    // kKeysHeld, so 2 keys are copied and 3 are left in the policy's own list.
    entry.context_key_count = static_cast<std::uint8_t>(std::min<std::size_t>(keys.size(), 255));
    if (keys.size() <= SelectionEntry::kKeysHeld)
        for (std::size_t i = 0; i < keys.size(); ++i) entry.context_keys[i] = numbers.find(keys[i])->second;
    return entry;
}

ContextKeysPresent::ContextKeysPresent(const ContextKeyNumbers* numbers, const json::Value& context) {
    const json::Object* object = context.if_object();
    is_object_ = object != nullptr;
    // Without a table present_ stays empty and holds has nothing to read; a context that is not an
    // object leaves every key marked absent.
    if (numbers == nullptr) return;
    present_.assign(numbers->size(), 0);
    if (object == nullptr) return;
    // Few numbered keys are each looked for among the members, which costs
    // less than hashing every member; many are found through the table.
    constexpr std::size_t kScanned = 64;
    if (numbers->size() * object->size() <= kScanned) {
        for (const auto& [key, number] : *numbers)
            if (object->contains(key)) present_[number] = 1;
        return;
    }
    for (const json::Member& member : *object)
        if (const auto it = numbers->find(member.key); it != numbers->end()) present_[it->second] = 1;
}

}  // namespace hm::policy
