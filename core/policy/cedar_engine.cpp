#include "core/policy/cedar_engine.hpp"

#include "cedar/authorizer.hpp"
#include "cedar/conformance.hpp"
#include "cedar/json/schema.hpp"
#include "cedar/json/value.hpp"
#include "cedar/parser.hpp"
#include "core/policy/builtin_schema.hpp"
#include "core/policy/cedar_entities.hpp"

namespace hm::policy {
namespace {

AuthzError syntax_error(std::string detail) { return AuthzError(ErrorKind::PolicySyntax, std::move(detail)); }

// Parses `policy` under its id and adds it to `set`, with the load path's messages.
Result<void> add_to_set(cedar::PolicySet& set, const Policy& policy) {
    auto parsed = cedar::parse_policy(policy.code, policy.id);
    if (!parsed) return std::unexpected(syntax_error("Policy parse error: " + parsed.error().to_string()));
    if (auto added = set.add(std::move(*parsed)); !added)
        return std::unexpected(syntax_error("Failed to add policy to set: " + added.error()));
    return {};
}

}  // namespace

Result<std::shared_ptr<CedarEngine>> CedarEngine::create() {
    auto schema = cedar::schema_from_json(builtin_schema_json());
    if (!schema)
        return std::unexpected(AuthzError(ErrorKind::CedarEvaluation, "Schema creation error: " + schema.error()));
    return std::make_shared<CedarEngine>(Token{}, std::make_shared<const cedar::Schema>(std::move(*schema)));
}

Result<void> CedarEngine::add_policy(const Policy& policy) {
    if (auto parsed = cedar::parse_policy(policy.code, policy.id); !parsed)
        return std::unexpected(syntax_error(parsed.error().to_string()));
    auto analysis = analyze_policy(policy);
    if (!analysis) return std::unexpected(std::move(analysis.error()));

    // An id that is already loaded is refused before anything is written, so
    // the earlier policy stays exactly as it was enforced.
    const bool loaded = policies_.read([&](const PolicyMap& map) { return map.contains(policy.id); });
    if (loaded)
        return std::unexpected(
            syntax_error("Failed to add policy to set: duplicate template or policy id `" + policy.id + "`"));

    analyses_.write([&](AnalysisMap& map) { map.insert_or_assign(policy.id, std::move(*analysis)); });
    policies_.write([&](PolicyMap& map) { map.insert_or_assign(policy.id, policy); });
    // An inactive policy is kept, but Cedar never sees it.
    if (!policy.active) return {};
    auto added = policy_set_.write([&](cedar::PolicySet& set) { return add_to_set(set, policy); });
    if (!added) {
        // Keep the three maps in step: what the set refused is not loaded.
        analyses_.write([&](AnalysisMap& map) { map.erase(policy.id); });
        policies_.write([&](PolicyMap& map) { map.erase(policy.id); });
    }
    return added;
}

Result<void> CedarEngine::remove_policy(std::string_view id) {
    analyses_.write([&](AnalysisMap& map) { map.erase(std::string(id)); });
    // Read the remaining records before taking the set's write lock, so the
    // locks are always taken in the order policies, policy_set.
    std::vector<Policy> remaining = policies_.read([&](const PolicyMap& map) {
        std::vector<Policy> out;
        for (const auto& [key, policy] : map)
            if (key != id && policy.active) out.push_back(policy);
        return out;
    });
    cedar::PolicySet rebuilt;
    for (const Policy& policy : remaining)
        if (auto added = add_to_set(rebuilt, policy); !added) return added;
    policy_set_.write([&](cedar::PolicySet& set) { set = std::move(rebuilt); });
    policies_.write([&](PolicyMap& map) { map.erase(std::string(id)); });
    return {};
}

std::vector<std::string> CedarEngine::select_policies(std::string_view principal_id, std::string_view action_id,
                                                      std::string_view resource_id,
                                                      const json::Value& context) const {
    return analyses_.read([&](const AnalysisMap& map) {
        return policy::select_policies(map, principal_id, action_id, resource_id, context);
    });
}

ResolvedEntityTypes CedarEngine::resolve_entity_types(EntityRefs refs, ResolvedEntityTypes proposed,
                                                      const std::vector<std::string>& selection) const {
    if (selection.empty()) return proposed;
    return analyses_.read([&](const AnalysisMap& map) {
        return policy::resolve_entity_types(map, refs, std::move(proposed), selection);
    });
}

Result<CedarDecision> CedarEngine::evaluate(const EvaluationRequest& request,
                                            const cedar::PolicySet& policy_set) const {
    auto principal = build_entity(request.principal_id, request.principal_type, request.principal_attributes);
    if (!principal)
        return std::unexpected(
            AuthzError(ErrorKind::CedarEntity, "Principal entity creation failed: " + principal.error().message()));
    auto resource = build_entity(request.resource_id, request.resource_type, request.context);
    if (!resource)
        return std::unexpected(
            AuthzError(ErrorKind::CedarEntity, "Resource entity creation failed: " + resource.error().message()));
    auto action_type = cedar::EntityType::parse(request.action_type);
    if (!action_type)
        return std::unexpected(AuthzError(ErrorKind::CedarEntity, "Invalid action type '" +
                                                                      std::string(request.action_type) +
                                                                      "': " + action_type.error()));
    // A request without a context (null) is asked with the empty context:
    // the member is optional, and its absence must not make every request fail.
    auto context = request.context.is_null() ? std::expected<cedar::Record, std::string>(cedar::Record{})
                                             : cedar::context_from_json(request.context);
    if (!context)
        return std::unexpected(AuthzError(ErrorKind::CedarEvaluation, "Context creation error: " + context.error()));

    cedar::Request cedar_request{principal->uid, cedar::EntityUid{std::move(*action_type), std::string(request.action_id)},
                                 resource->uid, std::move(*context)};
    std::vector<cedar::Entity> members;
    members.reserve(2);
    members.push_back(std::move(*principal));
    members.push_back(std::move(*resource));
    auto entities = cedar::create_conforming_entities(std::move(members), *schema_, cedar::SchemaActions::Omit);
    if (!entities)
        return std::unexpected(
            AuthzError(ErrorKind::CedarEntity, "Failed to create entities collection: " + entities.error()));

    const cedar::Response response = cedar::authorize(policy_set, cedar_request, *entities);
    CedarDecision decision;
    decision.decision = response.decision == cedar::Decision::Allow ? "Allow" : "Deny";
    decision.policy_ids.reserve(response.determining.size());
    // Ids exactly as loaded: the pipeline matches them against its maps.
    for (const cedar::PolicyId& id : response.determining) decision.policy_ids.push_back(id.str());
    if (response.decision != cedar::Decision::Allow) return decision;

    // Fail closed: an error in a forbid, or in a policy we never analysed,
    // may have hidden a Deny.
    std::vector<std::string> unsafe = analyses_.read([&](const AnalysisMap& map) {
        std::vector<std::string> out;
        for (const cedar::PolicyError& error : response.errors) {
            const std::string& id = error.policy.str();
            const auto it = map.find(id);
            if (it == map.end() || it->second.is_forbid) out.push_back(id);
        }
        return out;
    });
    if (!unsafe.empty()) decision = CedarDecision{"Deny", std::move(unsafe)};
    return decision;
}

}  // namespace hm::policy
