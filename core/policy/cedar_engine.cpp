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

}  // namespace

Result<std::shared_ptr<CedarEngine>> CedarEngine::create() {
    auto schema = cedar::schema_from_json(builtin_schema_json());
    if (!schema)
        return std::unexpected(AuthzError(ErrorKind::CedarEvaluation, "Schema creation error: " + schema.error()));
    return std::make_shared<CedarEngine>(Token{}, std::make_shared<const cedar::Schema>(std::move(*schema)));
}

Result<void> CedarEngine::add_policy(const Policy& policy, const std::function<Result<void>()>& commit) {
    // Parsed once: the analysis reads this form and the policy set keeps it.
    auto parsed = cedar::parse_policy(policy.code, policy.id);
    if (!parsed) return std::unexpected(syntax_error(parsed.error().to_string()));
    auto analysis = analyze_policy(policy, facts_of(*parsed));
    if (!analysis) return std::unexpected(std::move(analysis.error()));
    auto loaded = std::make_shared<const LoadedPolicy>(policy, std::move(*analysis), std::move(*parsed));

    const std::lock_guard loads(load_mutex_);
    // An id that is already loaded is refused before anything else, so the
    // earlier policy stays exactly as it was enforced.
    if (ids_.contains(policy.id))
        return std::unexpected(
            syntax_error("Failed to add policy to set: duplicate template or policy id `" + policy.id + "`"));
    // Room for the policy before the commit, so nothing can fail after it:
    // the store and the engine never disagree.
    ids_.reserve_one();
    {
        const std::lock_guard publishing(publish_mutex_);
        if (pending_.size() == pending_.capacity()) pending_.reserve(2 * pending_.size() + 16);
    }
    if (commit)
        if (auto committed = commit(); !committed) return committed;
    ids_.add(loaded->record.id);
    const std::lock_guard publishing(publish_mutex_);
    pending_.push_back(std::move(loaded));
    stale_.store(true, std::memory_order_release);
    return {};
}

Result<void> CedarEngine::remove_policy(std::string_view id) {
    const std::lock_guard loads(load_mutex_);
    if (!ids_.contains(id)) return {};
    const std::lock_guard publishing(publish_mutex_);
    if (stale_.load(std::memory_order_relaxed))
        if (auto published_all = publish_pending(); !published_all) return published_all;
    // Built whole before anything changes; only then the id goes, and its
    // view goes before the policy it points into can.
    auto next = std::make_shared<const PolicySnapshot>(published()->without(id));
    ids_.remove(id);
    publish(std::move(next));
    return {};
}

Result<std::shared_ptr<const PolicySnapshot>> CedarEngine::snapshot() const {
    if (stale_.load(std::memory_order_acquire)) {
        const std::lock_guard publishing(publish_mutex_);
        // Another reader may have published them meanwhile.
        if (stale_.load(std::memory_order_relaxed))
            if (auto published_all = publish_pending(); !published_all)
                return std::unexpected(std::move(published_all.error()));
    }
    return published();
}

std::shared_ptr<const PolicySnapshot> CedarEngine::published() const {
    const std::lock_guard lock(current_mutex_);
    return current_;
}

void CedarEngine::publish(std::shared_ptr<const PolicySnapshot> next) const {
    const std::lock_guard lock(current_mutex_);
    current_.swap(next);
    // The old snapshot is released outside the lock, when `next` goes.
}

Result<void> CedarEngine::publish_pending() const {
    auto next = published()->with(pending_);
    if (!next) return std::unexpected(std::move(next.error()));
    publish(std::make_shared<const PolicySnapshot>(std::move(*next)));
    // Clearing keeps the room that loads reserved.
    pending_.clear();
    stale_.store(false, std::memory_order_release);
    return {};
}

Result<CedarDecision> CedarEngine::evaluate(const PolicySnapshot& loaded, const EvaluationRequest& request,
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
    decision.decision = response.decision == cedar::Decision::Allow ? Decision::Allow : Decision::Deny;
    decision.policy_ids.reserve(response.determining.size());
    // Ids exactly as loaded: the pipeline matches them against its maps.
    for (const cedar::PolicyId& id : response.determining) decision.policy_ids.push_back(id.str());
    if (decision.decision != Decision::Allow) return decision;

    // Fail closed: an error in a forbid, or in a policy we never analysed,
    // may have hidden a Deny.
    std::vector<std::string> unsafe;
    for (const cedar::PolicyError& error : response.errors) {
        const PolicyAnalysis* analysis = loaded.analysis(error.policy.str());
        if (analysis == nullptr || analysis->is_forbid) unsafe.push_back(error.policy.str());
    }
    if (!unsafe.empty()) decision = CedarDecision{Decision::Deny, std::move(unsafe)};
    return decision;
}

}  // namespace hm::policy
