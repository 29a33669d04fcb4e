/*
 * Binds a request to the sub-agent run handle named in its context. check_run_handle is the entry
 * point: it requires a handle from registered sub-agents and lets a caller through on its own root
 * handle when that handle's scope is not narrowed. Every other case goes to check_membership,
 * which checks liveness and ownership and validates the call against the granted scope. A call out
 * of scope there invalidates the handle and emits a scope violation event. run_handle_deny turns a
 * refusal into a Deny with its decision event; delegation_chain_trusted and
 * governance_state_available are separate gates on the same registry.
 */
#include "core/authz/run_handle_checks.hpp"

#include <algorithm>

#include "core/authz/decision_events.hpp"
#include "core/authz/identifiers.hpp"
#include "core/authz/principal.hpp"
#include "core/authz/run_handle_id.hpp"
#include "core/authz/scope_violation_event.hpp"
#include "core/authz/uuid_text.hpp"
#include "core/models/json_forms.hpp"
#include "core/subagent_attenuation/call_check.hpp"
#include "core/subagent_attenuation/run_delegation_chain.hpp"

namespace hm::authz {
namespace {

using subagent::RunHandleLookup;

// Longer resources are recorded as "oversize_resource"; a 200-byte resource, for example, is not
// copied into the event.
constexpr std::size_t kMaxRecordedResourceBytes = 128;

// Only a string member counts; a number or object under the key gives none.
std::optional<std::string_view> context_string(const AuthorizationRequest& request, std::string_view key) {
    const json::Object* context = request.context.if_object();
    if (context == nullptr) return std::nullopt;
    const json::Value* value = context->find(key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return std::string_view(value->as_string());
}

// The calling agent: an agent reference whose id reads as a UUID.
std::optional<Uuid> calling_agent(const AuthorizationRequest& request) {
    // parse_agent_principal does not validate the id, so any id that is not a UUID leaves the
    // caller unresolved.
    const auto id = parse_agent_principal(request.principal);
    if (!id) return std::nullopt;
    auto uuid = Uuid::parse(*id);
    if (!uuid) return std::nullopt;
    return *uuid;
}

// A refusal with no violated dimensions and with the handle left valid.
RunHandleRefusal refuse(std::string code) { return {std::move(code), {}, false}; }

// What the request tried to do, as the scope violation event records it.
subagent::RequestedScope attempted_scope(const AuthorizationRequest& request,
                                         std::optional<std::string_view> objective) {
    subagent::RequestedScope attempted;
    // The attempted scope describes just this call: one tool, one resource, at most one intent,
    // and zero depth and time budget.
    attempted.allowed_tools.emplace_back(subagent::action_name(request.action));
    attempted.allowed_resources.push_back(ResourceMatcher{
        request.resource.size() <= kMaxRecordedResourceBytes ? request.resource : std::string("oversize_resource")});
    if (objective) attempted.allowed_intents.emplace_back(*objective);
    attempted.max_depth = 0;
    attempted.time_budget_seconds = 0;
    return attempted;
}

std::optional<RunHandleRefusal> check_membership(RunHandleChecks checks, const AuthorizationRequest& request,
                                                 const Uuid& handle_id, const std::optional<Uuid>& agent) {
    subagent::RunHandleRegistry& registry = *checks.registry;
    // The event tenant comes from the caller's context, not from request.tenant_id.
    const std::optional<std::string_view> tenant = context_string(request, "tenant_id");
    std::optional<std::string_view> objective;
    std::optional<std::string> category;
    if (request.intent) {
        // An empty objective counts as none, while the category is kept whenever an intent exists.
        if (!request.intent->objective.empty()) objective = request.intent->objective;
        category = request.intent->category.text();
    }
    // Without an execution id, the event is recorded under "exec_unknown".
    const std::string_view execution_id =
        request.execution_id ? std::string_view(*request.execution_id) : std::string_view("exec_unknown");

    const RunHandleLookup lookup = registry.lookup_handle(handle_id);
    // The refusal order is: invalidated, unavailable, not found, unresolved caller, wrong caller.
    // An already invalidated handle reports its reason with invalidated set to true.
    if (const auto* record = lookup.invalidated())
        return RunHandleRefusal{"run_handle_invalidated (" + std::string(subagent::as_str(record->reason)) + ")", {},
                                true};
    if (lookup.unavailable()) return refuse("run_handle_unavailable");
    const subagent::RunHandle* handle = lookup.live();
    if (handle == nullptr) return refuse("run_handle_not_found");
    if (!agent) return refuse("run_handle_principal_unresolved");
    // Only the agent the handle was granted to may use it.
    if (*agent != handle->agent_id) return refuse("run_handle_principal_mismatch");

    // The time budget is judged against the current instant.
    auto violation = subagent::validate_call_against_scope(
        handle->granted_scope, Instant::now(), request.action, request.resource, objective,
        category ? std::optional<std::string_view>(*category) : std::nullopt);
    if (!violation) return std::nullopt;

    const auto& dimensions = violation->violations();
    // When every violated dimension is the time budget, the reason is TimeBudgetExceeded; any
    // other dimension in the list makes it OutOfScopeToolCall.
    const bool only_time = std::all_of(dimensions.begin(), dimensions.end(), [](subagent::ScopeDimension d) {
        return d == subagent::ScopeDimension::TimeBudget;
    });
    // The handle is invalidated before the event is built, so it stays invalidated even when event
    // creation fails.
    registry.invalidate_handle(handle_id, only_time ? subagent::InvalidationReason::TimeBudgetExceeded
                                                    : subagent::InvalidationReason::OutOfScopeToolCall);
    // If the event cannot be built, nothing is emitted, but the refusal is still returned.
    if (auto event = scope_violation_event(*handle, attempted_scope(request, objective), *violation, tenant,
                                           execution_id))
        checks.publisher.emit(*event);
    return RunHandleRefusal{"scope_attenuation_violation (" + violation->reason() + ")", dimensions, true};
}

}  // namespace

std::optional<RunHandleRefusal> check_run_handle(RunHandleChecks checks, const AuthorizationRequest& request) {
    // Without a registry, every request passes this step.
    if (checks.registry == nullptr) return std::nullopt;
    const subagent::RunHandleRegistry& registry = *checks.registry;
    const std::optional<Uuid> agent = calling_agent(request);
    const std::optional<Uuid> handle_id = caller_run_handle_id(request.context);
    // A request that names no handle, or no valid UUID, is refused only when its caller is a
    // registered sub-agent.
    if (!handle_id) {
        if (agent && registry.is_registered_subagent(*agent)) return refuse("subagent_run_handle_required");
        return std::nullopt;
    }
    // Unavailability is checked before the root-handle shortcut, so the shortcut never hides a
    // registry outage.
    if (registry.resolve_run_handle(*handle_id).unavailable()) return refuse("run_handle_unavailable");
    // A caller using its own root handle with unnarrowed scope skips scope validation; every other
    // case falls through to check_membership, which looks the handle up again.
    if (registry.is_root_handle(*handle_id) && !registry.has_narrowed_scope(*handle_id)) {
        const RunHandleLookup lookup = registry.lookup_handle(*handle_id);
        if (const auto* handle = lookup.live(); handle != nullptr && agent && *agent == handle->agent_id)
            return std::nullopt;
    }
    return check_membership(checks, request, *handle_id, agent);
}

Result<AuthorizationResponse> run_handle_deny(lineage::LineagePublisher& publisher, const AuthorizationRequest& request,
                                              std::chrono::steady_clock::time_point start,
                                              const RunHandleRefusal& refusal) {
    // Elapsed time is taken first, so it includes neither the event nor the id work.
    const std::uint64_t evaluation_ms = elapsed_ms(start);
    auto event_execution_id = request_execution_id(request);
    if (!event_execution_id) return std::unexpected(std::move(event_execution_id.error()));
    // The decision event is emitted before the response ids are made, so it is already out even
    // when response_request_id then fails.
    emit_decision_event(publisher, request, *event_execution_id, refusal.code);

    AuthorizationResponse response;
    response.decision = "Deny";
    response.reason = refusal.code;
    auto request_id = response_request_id(request);
    if (!request_id) return std::unexpected(std::move(request_id.error()));
    response.request_id = std::move(*request_id);
    response.timestamp = Instant::now();
    json::Array violations;
    // Dimensions are reported in snake case; refusals without dimensions give an empty array.
    for (subagent::ScopeDimension d : refusal.violations) violations.emplace_back(subagent::dimension_snake_name(d));
    json::Object scope_violation;
    scope_violation.append_unique("violations", std::move(violations));
    scope_violation.append_unique("invalidated", refusal.invalidated);
    json::Object details;
    details.append_unique("scope_violation", std::move(scope_violation));
    details.append_unique("evaluation_time_ms", evaluation_ms);
    response.details = std::move(details);
    response.execution_id = request.execution_id;
    return response;
}

bool delegation_chain_trusted(const subagent::RunHandleRegistry* registry, AgentDirectory agents,
                              bool allow_unregistered, const AuthorizationRequest& request) {
    // With no registry, or no handle named in the context, there is no chain to distrust.
    if (registry == nullptr) return true;
    const std::optional<Uuid> handle_id = caller_run_handle_id(request.context);
    if (!handle_id) return true;
    const auto chain = subagent::delegation_chain(*registry, *handle_id);
    // A chain that cannot be built refuses.
    if (!chain) return false;
    for (const subagent::ChainLink& link : *chain) {
        // Each link's agent is resolved by its id text. Any known agent that is not Trusted
        // refuses. An unknown agent refuses unless allow_unregistered is set.
        const auto agent = resolve_agent(agents, link.agent_id.to_string(), std::nullopt);
        if (agent) {
            if (agent->trust_state != TrustState::Trusted) return false;
        } else if (!allow_unregistered) {
            return false;
        }
    }
    return true;
}

bool governance_state_available(const subagent::RunHandleRegistry* registry, const AuthorizationRequest& request) {
    // Non-agent principals always pass; agent principals need the registry to be absent or ready.
    if (!is_agent_principal(request.principal)) return true;
    return registry == nullptr || registry->ready();
}

}  // namespace hm::authz
