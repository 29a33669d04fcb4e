#include "core/policy/granting_permits.hpp"

#include <algorithm>
#include <optional>

#include "core/policy/entity_refs.hpp"

namespace hm::policy {
namespace {

bool is_set_aside(const std::vector<std::string>& set_aside, const std::string& id) {
    return std::find(set_aside.begin(), set_aside.end(), id) != set_aside.end();
}

Result<cedar::PolicySet> without(const cedar::PolicySet& loaded, const std::vector<std::string>& set_aside) {
    cedar::PolicySet out;
    for (const cedar::Policy& policy : loaded.policies()) {
        if (is_set_aside(set_aside, policy.id().str())) continue;
        if (auto added = out.add(policy); !added)
            return std::unexpected(
                AuthzError(ErrorKind::CedarEvaluation, "permit-only policy set construction failed: " + added.error()));
    }
    return out;
}

}  // namespace

Result<GrantingAnswer> evaluate_granting_permits(const CedarEngine& engine, const GrantingQuery& query) {
    const SplitRef principal = split_entity_ref(query.principal, "User");
    const SplitRef action = split_entity_ref(query.action, "Action");
    const SplitRef resource = split_entity_ref(query.resource, "Resource");

    struct Prepared {
        ResolvedEntityTypes types;
        cedar::PolicySet set;
    };
    // Both locks are released before Cedar runs.
    auto prepared = engine.policies().read([&](const PolicyMap& policies) -> Result<std::optional<Prepared>> {
        if (policies.empty()) return std::nullopt;
        const std::vector<std::string> selected =
            engine.select_policies(principal.id, action.id, resource.id, query.context);
        ResolvedEntityTypes types = engine.resolve_entity_types({query.principal, query.action, query.resource},
                                                                {principal.type, action.type, resource.type}, selected);
        auto set = engine.policy_set().read(
            [&](const cedar::PolicySet& loaded) { return without(loaded, query.set_aside); });
        if (!set) return std::unexpected(std::move(set.error()));
        return Prepared{std::move(types), std::move(*set)};
    });
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    if (!*prepared) return GrantingAnswer{};

    const ResolvedEntityTypes& types = (*prepared)->types;
    const EvaluationRequest request{principal.id,       action.id,          resource.id,
                                    types.principal_type, types.action_type, types.resource_type,
                                    query.context,       query.principal_attributes};
    auto decision = engine.evaluate(request, (*prepared)->set);
    if (!decision) return std::unexpected(std::move(decision.error()));
    GrantingAnswer answer;
    if (decision->decision == "Allow") answer.permits = std::move(decision->policy_ids);
    else answer.still_denying = std::move(decision->policy_ids);
    return answer;
}

}  // namespace hm::policy
