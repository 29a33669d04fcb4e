/*
 * Builds the principal-entity attributes that the request itself does not carry. tenant_user
 * resolves a User::"id" principal in three steps: the lookup cache first, then a tenant-filtered
 * store read, then an unfiltered read that is kept only when same_tenant accepts its tenant.
 * build_principal_attributes calls tenant_user only when there is no agent outcome. For a resolved
 * agent it calls add_agent_members instead. It appends tenant_id last, preferring the request's
 * tenant over the agent record's.
 */
#include "core/authz/principal_attributes.hpp"

#include "core/authz/principal.hpp"
#include "core/authz/uuid_text.hpp"
#include "core/json/white_space.hpp"
#include "core/models/json_forms.hpp"

namespace hm::authz {
namespace {

// A user read without the tenant filter still counts when its tenant is the
// request's, written with other spacing or in another UUID form.
bool same_tenant(const User& user, std::string_view request_tenant) {
    // A user with no recorded tenant never matches, whatever the request tenant is.
    if (!user.tenant_id) return false;
    // A textual match after trimming comes first, so " abc " and "abc" match without any UUID
    // parsing.
    if (trim_white_space(*user.tenant_id) == trim_white_space(request_tenant)) return true;
    // As a fallback, two differently written forms of one UUID compare equal as parsed values; a
    // user tenant that does not parse fails here.
    const auto mine = parse_uuid_trimmed(*user.tenant_id);
    // When the request tenant does not parse, the comparison is against an empty optional and is
    // false.
    return mine && mine == parse_uuid_trimmed(request_tenant);
}

// Appends the agent record's members in a fixed order, skipping optional fields that are unset;
// capabilities and allowed_tools are always written as arrays, possibly empty.
void add_agent_members(json::Object& out, const Agent& agent) {
    out.append_unique("agent_name", agent.name);
    if (agent.provider) out.append_unique("provider", *agent.provider);
    if (agent.model) out.append_unique("model", *agent.model);
    out.append_unique("trust_level", agent.trust_level);
    out.append_unique("trust_state", trust_state_text(agent.trust_state));
    if (agent.owner) out.append_unique("owner", *agent.owner);
    if (agent.max_tokens) out.append_unique("max_tokens", *agent.max_tokens);
    out.append_unique("capabilities", string_array(agent.capabilities));
    out.append_unique("allowed_tools", string_array(agent.allowed_tools));
}

}  // namespace

// Only a User principal with a request tenant gets this far; the cache key pairs tenant and user
// id, so one id in two tenants is cached separately.
std::optional<User> tenant_user(UserDirectory users, const AuthorizationRequest& request) {
    const auto user_id = parse_user_principal(request.principal);
    if (!user_id || !request.tenant_id) return std::nullopt;
    const std::string& tenant = *request.tenant_id;
    UserLookupCache::Key key{tenant, std::string(*user_id)};
    // The cached value may itself be empty, a remembered miss, which is returned without a store
    // read.
    if (auto hit = users.cache.get(key)) return std::move(*hit);

    // An empty outer optional means the store failed; it returns before the cache insert, so the
    // next request retries the store.
    auto found = users.store.get_user_for_tenant(*user_id, tenant);
    if (!found) return std::nullopt;
    std::optional<User> user = std::move(*found);
    // If there is no user under the tenant filter, an unfiltered read is tried, and its result is
    // kept only when same_tenant accepts it; a failure of that read is likewise not cached.
    if (!user) {
        auto any_tenant = users.store.get_user(*user_id);
        if (!any_tenant) return std::nullopt;
        if (*any_tenant && same_tenant(**any_tenant, tenant)) user = std::move(*any_tenant);
    }
    // Both found users and misses are cached under the key.
    users.cache.insert(key, user);
    return user;
}

json::Object build_principal_attributes(UserDirectory users, const AuthorizationRequest& request,
                                        const json::Value& enriched_context, const AgentOutcome& agent) {
    json::Object out;
    // authority_class is copied verbatim, whatever its JSON type, and only when the enriched
    // context is an object that has it.
    if (const json::Object* context = enriched_context.if_object()) {
        if (const json::Value* authority = context->find("authority_class"))
            out.append_unique("authority_class", *authority);
    }
    // The request's own tenant; an anomaly key would come next, but this
    // engine keeps no anomaly cache.
    std::optional<std::string> tenant = request.tenant_id;

    // With no agent, the user lookup supplies email and department; with a resolved agent, its
    // record is used; any other outcome adds only the tenant.
    if (std::holds_alternative<NoAgent>(agent)) {
        if (const std::optional<User> user = tenant_user(users, request)) {
            if (user->email) out.append_unique("email", *user->email);
            if (user->department) out.append_unique("department", *user->department);
        }
    } else if (const Agent* record = resolved_agent(agent)) {
        add_agent_members(out, *record);
        // The agent record's tenant is used only when the request states none.
        if (!tenant) tenant = record->tenant_id;
    }
    // tenant_id is always the last member, and it is left out when neither source has a tenant.
    if (tenant) out.append_unique("tenant_id", *tenant);
    return out;
}

}  // namespace hm::authz
