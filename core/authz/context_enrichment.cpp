/*
 * Builds the context Cedar evaluates from the caller's object context. It copies the caller's
 * members and strips every reserved key. It then appends the server's facts: enforcement point,
 * run scope, identity claims, execution and session ids, authority, agent anomaly defaults and
 * execution facts. It finishes with the goal members, intent fields and the enrichment marker.
 * Reserved keys are found through per-length bitmasks. append_reserved takes only keys checked at
 * compile time and appends without a lookup, which holds only because stripping ran first.
 */
#include "core/authz/context_enrichment.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "core/authz/metrics.hpp"
#include "core/authz/principal.hpp"
#include "core/authz/run_handle_id.hpp"
#include "core/models/json_forms.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"

namespace hm::authz {
namespace {

// Gateway maps to "gateway" and every other point to "secrets_broker".
std::string_view enforcement_point_text(EnforcementPoint point) noexcept {
    return point == EnforcementPoint::Gateway ? "gateway" : "secrets_broker";
}

// The verified identity behind the request, when a server side attached one.
std::optional<json::Object> identity_claims_context(const std::optional<CallerClaims>& claims) {
    // Needs claims, a subject and an issuer; otherwise no "subject" member is added at all.
    if (!claims || !claims->subject || !claims->subject->issuer) return std::nullopt;
    json::Object out;
    out.reserve(3);
    out.append_unique("iss", *claims->subject->issuer);
    out.append_unique("sub", claims->subject->subject);
    out.append_unique("entitlements", string_array(claims->entitlements));
    return out;
}

struct Authority {
    std::string authority_class;
    bool greenfield = false;
    bool is_agent = false;
};

// Every tenant runs brownfield, so only the agent record's own flag can
// select greenfield.
Authority authority_of(const AuthorizationRequest& request, const AgentOutcome& outcome) {
    // A non-agent principal gets the default class, brownfield and is_agent false. An agent with
    // no resolved record gets the same class and mode but is_agent true.
    Authority out{std::string(kDefaultAuthorityClass)};
    out.is_agent = parse_agent_principal(request.principal).has_value();
    if (!out.is_agent) return out;
    if (const Agent* agent = resolved_agent(outcome)) {
        if (agent->authority_class) out.authority_class = *agent->authority_class;
        out.greenfield = agent->greenfield_intent_enforcement.value_or(false);
    }
    return out;
}

// Without an intent this is {"intent_objective": "", "intent_provenance": "absent",
// "intent_declared": false}.
json::Object execution_facts(const std::optional<IntentDeclaration>& intent) {
    json::Object out;
    out.reserve(3);
    out.append_unique("intent_objective", intent ? intent->objective : std::string());
    out.append_unique("intent_provenance", intent ? "declared" : "absent");
    out.append_unique("intent_declared", intent.has_value());
    return out;
}

// For each key length, the entries of kReservedContextKeys of that length as bits.
constexpr std::array<std::uint32_t, 32> kReservedKeysByLength = [] {
    static_assert(kReservedContextKeys.size() <= 32);
    std::array<std::uint32_t, 32> masks{};
    for (std::size_t i = 0; i < kReservedContextKeys.size(); ++i) masks.at(kReservedContextKeys[i].size()) |= 1u << i;
    return masks;
}();

bool is_reserved_key(std::string_view key) noexcept {
    // A key of 32 or more characters cannot be reserved, so it returns false without comparing.
    if (key.size() >= kReservedKeysByLength.size()) return false;
    // Visits only the keys of the same length, lowest bit first; candidates &= candidates - 1
    // clears that bit. For "app", masks[3] has bit 20, countr_zero gives 20, and the texts match.
    for (std::uint32_t candidates = kReservedKeysByLength[key.size()]; candidates != 0; candidates &= candidates - 1)
        if (kReservedContextKeys[static_cast<std::size_t>(std::countr_zero(candidates))] == key) return true;
    return false;
}

// A key of kReservedContextKeys, checked when compiled.
class ReservedKey {
public:
    // consteval makes the throw a compile error, so a key missing from kReservedContextKeys cannot
    // reach append_reserved.
    consteval ReservedKey(const char* key) : key_(key) {
        if (std::find(kReservedContextKeys.begin(), kReservedContextKeys.end(), key_) == kReservedContextKeys.end())
            throw "not a reserved context key";
    }
    [[nodiscard]] std::string_view text() const noexcept { return key_; }

private:
    std::string_view key_;
};

// Adds a server member under a reserved key, which strip_reserved_keys has
// removed from the caller's members: the caller adds each such key once.
void append_reserved(json::Object& context, ReservedKey key, json::Value value) {
    context.append_unique(std::string(key.text()), std::move(value));
}

// The most members enrich_context adds besides the goal's.
constexpr std::size_t kServerContextMembers = 14;

// How the epoch reads with a "+00:00" offset.
constexpr std::string_view kEpochOffsetText = "1970-01-01T00:00:00+00:00";

}  // namespace

void strip_reserved_keys(json::Object& context) {
    // Most contexts hold none, which one look at each member settles.
    if (std::none_of(context.begin(), context.end(), [](const json::Member& m) { return is_reserved_key(m.key); }))
        return;
    // Each key actually erased increments the counter once, labelled with that key.
    for (const std::string_view key : kReservedContextKeys) {
        if (context.erase(key)) metrics::increment_counter("hm_vesk_caller_context_key_stripped_total", {"key", key});
    }
}

std::optional<json::Object> run_scope_context(const subagent::RunHandleRegistry* registry,
                                              const json::Value& caller_context) {
    // Without a registry, a parseable id or a live handle, no "delegation_scope" is added.
    if (registry == nullptr) return std::nullopt;
    const std::optional<Uuid> handle_id = caller_run_handle_id(caller_context);
    if (!handle_id) return std::nullopt;
    const subagent::RunHandleLookup lookup = registry->lookup_handle(*handle_id);
    const subagent::RunHandle* handle = lookup.live();
    if (handle == nullptr) return std::nullopt;
    const subagent::GrantedScope& scope = handle->granted_scope;
    json::Object out;
    out.reserve(4);
    out.append_unique("allowed_actions", string_array(scope.allowed_tools));
    out.append_unique("allowed_intents", string_array(scope.allowed_intents));
    out.append_unique("max_depth", scope.max_depth);
    out.append_unique("depth", scope.depth);
    return out;
}

json::Object default_anomaly_attributes(std::size_t room) {
    json::Object out;
    out.reserve(4 + room);
    out.append_unique("anomaly_score", 0);
    out.append_unique("quarantined", false);
    out.append_unique("last_anomaly_at", kEpochOffsetText);
    out.append_unique("anomaly_override", false);
    return out;
}

json::Value enrich_context(EnrichmentInput input) {
    const AuthorizationRequest& request = input.request;
    const json::Object* caller = request.context.if_object();
    // A non-object context gets none of the server facts and keeps any reserved members it holds.
    if (caller == nullptr) return request.context;
    // One allocation for the caller's members and every member added below.
    json::Object context;
    context.reserve(caller->size() + kServerContextMembers + input.goal.size());
    for (const json::Member& member : *caller) context.append_unique(member.key, member.value);

    strip_reserved_keys(context);
    // enforcement_point is not reserved, so it uses set, which overwrites a caller's member of
    // that name.
    if (request.enforced_at) context.set("enforcement_point", enforcement_point_text(*request.enforced_at));
    // Up to the goal's members every key is reserved, so stripped above, and
    // added once: no need to look for it.
    if (input.run_scope) append_reserved(context, "delegation_scope", std::move(*input.run_scope));
    if (auto subject = identity_claims_context(request.caller_claims))
        append_reserved(context, "subject", std::move(*subject));
    append_reserved(context, "execution_id", input.execution_id);
    if (request.parent_execution_id) {
        append_reserved(context, "parent_execution_id", *request.parent_execution_id);
        // Depth is 0 for an empty parent id and 1 otherwise; without a parent id neither member
        // exists.
        append_reserved(context, "execution_depth", request.parent_execution_id->empty() ? 0 : 1);
    }
    if (request.session_id) append_reserved(context, "session_id", *request.session_id);

    const Authority authority = authority_of(request, input.agent);
    const std::string_view mode = authority.greenfield ? "greenfield" : "brownfield";
    // Top-level authority_class is only for agent principals, while the nested "agent" object
    // always carries it.
    if (authority.is_agent) append_reserved(context, "authority_class", authority.authority_class);
    append_reserved(context, "intent_enforcement_mode", mode);

    // Room 2 covers the two members appended just below.
    json::Object agent = default_anomaly_attributes(2);
    agent.append_unique("authority_class", authority.authority_class);
    agent.append_unique("intent_enforcement_mode", mode);
    append_reserved(context, "agent", std::move(agent));
    append_reserved(context, "execution", execution_facts(request.intent));

    // Goal members use set, so each replaces any earlier member with the same key. The three sets
    // that follow come last and win over both the caller and the goal.
    for (json::Member& member : input.goal) context.set(std::move(member.key), std::move(member.value));
    if (request.intent) context.set("intent_category", request.intent->category.text());
    if (input.intent_validation) context.set("intent_aligned", input.intent_validation->action_aligned);
    context.set("context_enriched_by", "hm-vesk");
    return context;
}

}  // namespace hm::authz
