/*
 * Asks Cedar whether a request would be allowed once the policies in query.set_aside are removed
 * from the loaded policy set. Each of the three references is split into a type and an id. Types
 * of bare ids are then settled from the policies selected for those ids. The reduced set is
 * evaluated, with the whole snapshot also passed to the engine. On Allow the answer lists the
 * granting policy ids; on any other decision it lists the ids still denying.
 */
#include "core/policy/granting_permits.hpp"

#include <string_view>
#include <unordered_set>

#include "core/models/text_hash.hpp"
#include "core/policy/entity_refs.hpp"
#include "core/policy/policy_selection.hpp"

namespace hm::policy {
Result<GrantingAnswer> evaluate_granting_permits(const CedarEngine& engine, const PolicySnapshot& loaded,
                                                 const GrantingQuery& query) {
    // With no policy loaded, the answer is empty on both sides and the engine is never called.
    if (loaded.empty()) return GrantingAnswer{};
    const SplitRef principal = split_entity_ref(query.principal, "User");
    const SplitRef action = split_entity_ref(query.action, "Action");
    const SplitRef resource = split_entity_ref(query.resource, "Resource");
    // Selection only settles bare ids here. For example, principal "alice" takes the principal
    // type inferred for the first selected policy, while "User::alice" keeps User. With nothing
    // selected, the default types from split_entity_ref stand.
    const ResolvedEntityTypes types =
        resolve_entity_types({query.principal, query.action, query.resource},
                             {principal.type, action.type, resource.type},
                             select_policies(loaded, {principal.id, action.id, resource.id}, query.context));
    // One lookup per policy, however many are set aside.
    const std::unordered_set<std::string_view, TextHash> set_aside(query.set_aside.begin(), query.set_aside.end());
    // Policies are matched by id, so a set-aside id that names no loaded policy removes nothing.
    const cedar::PolicySet set =
        loaded.policy_set().without([&](const cedar::Policy& policy) { return set_aside.contains(policy.id().str()); });

    const EvaluationRequest request{principal.id,       action.id,          resource.id,
                                    types.principal_type, types.action_type, types.resource_type,
                                    query.context,       query.principal_attributes};
    auto decision = engine.evaluate(loaded, request, set);
    // An engine failure is passed on as an error, not read as a Deny.
    if (!decision) return std::unexpected(std::move(decision.error()));
    GrantingAnswer answer;
    if (decision->decision == Decision::Allow) answer.permits = std::move(decision->policy_ids);
    else answer.still_denying = std::move(decision->policy_ids);
    return answer;
}

}  // namespace hm::policy
