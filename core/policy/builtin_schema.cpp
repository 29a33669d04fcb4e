/*
 * Builds the engine's fixed Cedar schema as a JSON value from two static tables: entity types with
 * their typed attributes, and actions with the principal and resource types each applies to.
 * builtin_schema_json walks both tables in order, turns each attribute into its Cedar type object
 * through attribute_json and each type list into a string array through names, then nests
 * everything under one namespace keyed by the empty string. Each call builds a fresh value from
 * the tables.
 */
#include "core/policy/builtin_schema.hpp"

#include <initializer_list>
#include <string_view>

namespace hm::policy {
namespace {

// The four attribute kinds the schema uses; StringSet becomes a Cedar Set whose elements are
// String.
enum class AttrType { String, Long, Boolean, StringSet };

// One attribute; required defaults to false, and only Agent's authority_class and Connect's host
// and port set it to true.
struct Attr {
    std::string_view name;
    AttrType type;
    bool required = false;
};

// An entity type and its attributes, written out in the listed order.
struct EntityTypeDecl {
    std::string_view name;
    std::initializer_list<Attr> attributes;
};

// An action with the entity types it applies to as principal and as resource.
struct ActionDecl {
    std::string_view name;
    std::initializer_list<std::string_view> principals;
    std::initializer_list<std::string_view> resources;
};

// Short names so table rows fit on a line; they are used only in kEntityTypes.
constexpr AttrType S = AttrType::String;
constexpr AttrType L = AttrType::Long;
constexpr AttrType B = AttrType::Boolean;
constexpr AttrType SET = AttrType::StringSet;

// Besides the attributes every deployment declares, each type declares (as
// optional) every attribute the engine itself sets on its entities, and the
// intent types require nothing: an entity the engine builds must conform to
// the engine's own schema, or requests naming that type could never be decided.
const EntityTypeDecl kEntityTypes[] = {
    {"User", {{"department", S}, {"level", L}, {"role", S}, {"email", S}, {"tenant_id", S}}},
    {"Group", {{"name", S}, {"description", S}, {"tenant_id", S}}},
    {"Role", {{"name", S}, {"permissions", SET}, {"tenant_id", S}}},
    {"Agent",
     {{"name", S}, {"provider", S}, {"model", S}, {"capabilities", SET}, {"trust_level", L}, {"trust_state", S},
      {"owner", S}, {"tenant_id", S}, {"max_tokens", L}, {"allowed_tools", SET}, {"authority_class", S, true}}},
    {"Service",
     {{"client_id", S}, {"service_name", S}, {"scopes", SET}, {"tenant_id", S}, {"environment", S}, {"name", S},
      {"trust_level", L}, {"owner", S}}},
    {"Bot", {{"bot_type", S}, {"owner", S}, {"rate_limit", L}, {"tenant_id", S}, {"name", S}, {"trust_level", L}}},
    {"Resource", {{"status", S}, {"owner", S}, {"type", S}, {"tenant_id", S}, {"classification", S}}},
    {"Tool",
     {{"name", S}, {"description", S}, {"category", S}, {"risk_level", L}, {"requires_approval", B},
      {"allowed_principals", SET}, {"tenant_id", S}}},
    {"API",
     {{"endpoint", S}, {"method", S}, {"service", S}, {"owner", S}, {"rate_limit", L}, {"tenant_id", S}, {"name", S},
      {"version", S}}},
    {"Document", {{"name", S}, {"status", S}, {"owner", S}, {"type", S}, {"classification", S}, {"tenant_id", S}}},
    {"File", {{"path", S}, {"owner", S}, {"mime_type", S}, {"size", L}, {"tenant_id", S}, {"name", S}, {"classification", S}}},
    {"Database", {{"name", S}, {"table", S}, {"owner", S}, {"tenant_id", S}}},
    {"Model",
     {{"name", S}, {"provider", S}, {"version", S}, {"capabilities", SET}, {"cost_tier", L}, {"tenant_id", S},
      {"max_tokens", L}}},
    {"Memory", {{"name", S}, {"type", S}, {"owner", S}, {"tenant_id", S}}},
    {"Conversation", {{"owner", S}, {"participants", SET}, {"status", S}, {"tenant_id", S}}},
    {"Prompt", {{"name", S}, {"category", S}, {"owner", S}, {"tenant_id", S}}},
    {"Workflow", {{"name", S}, {"owner", S}, {"status", S}, {"tenant_id", S}}},
    {"Secret", {{"name", S}, {"type", S}, {"owner", S}, {"tenant_id", S}}},
    {"Webhook", {{"url", S}, {"owner", S}, {"events", SET}, {"tenant_id", S}}},
    {"Photo", {{"status", S}, {"owner", S}, {"album", S}, {"tenant_id", S}}},
    {"Album", {{"name", S}, {"owner", S}, {"tenant_id", S}}},
    {"Connect", {{"host", S, true}, {"port", L, true}, {"scheme", S}, {"resolved_ip", S}, {"is_ip_literal", B}}},
    {"Intent",
     {{"objective", S}, {"category", S}, {"risk_level", L}, {"justification", S},
      {"parent_intent_id", S}, {"human_approved", B}, {"approved_by", S}, {"tenant_id", S},
      {"expected_actions", SET}, {"expected_resources", SET}}},
    {"IntentCategory",
     {{"name", S}, {"description", S}, {"max_risk_level", L}, {"requires_justification", B},
      {"requires_approval", B}, {"allowed_actions", SET}, {"allowed_resources", SET}, {"tenant_id", S}}},
};

// Each row gives the action name, then its principal types, then its resource types; a type may
// appear on both sides, as Agent does for chat and delegate_intent, and rows are written out in
// table order.
const ActionDecl kActions[] = {
    {"create", {"User", "Group", "Role", "Agent", "Service", "Bot"},
     {"Resource", "Document", "File", "Database", "Memory", "Conversation", "Prompt", "Workflow", "Webhook"}},
    {"read", {"User", "Group", "Role", "Agent", "Service", "Bot"},
     {"Resource", "Tool", "API", "Document", "File", "Database", "Model", "Memory", "Conversation", "Prompt",
      "Workflow", "Secret", "Webhook", "Photo", "Album"}},
    {"update", {"User", "Group", "Role", "Agent", "Service", "Bot"},
     {"Resource", "Document", "File", "Database", "Memory", "Conversation", "Prompt", "Workflow", "Webhook"}},
    {"delete", {"User", "Group", "Role", "Agent", "Service"},
     {"Resource", "Tool", "Document", "File", "Database", "Memory", "Conversation", "Prompt", "Workflow", "Webhook",
      "Photo", "Album"}},
    {"write", {"User", "Group", "Role", "Agent", "Service", "Bot"},
     {"Resource", "Document", "File", "Database", "Memory", "Photo", "Album"}},
    {"execute", {"User", "Agent", "Service", "Bot"}, {"Tool", "API", "Workflow", "Resource"}},
    {"invoke", {"Agent", "Service", "Bot"}, {"Tool", "API", "Webhook", "Workflow"}},
    {"tunnel", {"Agent", "Service", "Bot"}, {"Connect"}},
    {"list", {"User", "Agent", "Service", "Bot"},
     {"Resource", "Tool", "API", "Document", "File", "Database", "Model", "Memory", "Conversation", "Prompt",
      "Workflow"}},
    {"search", {"User", "Agent", "Service", "Bot"},
     {"Resource", "Document", "File", "Database", "Memory", "Conversation"}},
    {"chat", {"User", "Agent", "Service"}, {"Model", "Conversation", "Agent"}},
    {"generate", {"User", "Agent", "Service"}, {"Model", "Prompt"}},
    {"embed", {"User", "Agent", "Service"}, {"Model", "Document", "Memory"}},
    {"summarize", {"User", "Agent", "Service"}, {"Document", "Conversation", "Model"}},
    {"analyze", {"User", "Agent", "Service"}, {"Document", "Database", "Model", "Conversation"}},
    {"stream", {"User", "Agent", "Service"}, {"Model", "API", "Conversation"}},
    {"subscribe", {"User", "Agent", "Service", "Bot"}, {"Webhook", "Conversation", "Workflow"}},
    {"approve", {"User", "Group", "Role", "Agent", "Service"}, {"Resource", "Document", "Workflow", "Photo", "Album"}},
    {"review", {"User", "Group", "Role", "Agent", "Service"}, {"Resource", "Document", "Workflow", "Photo", "Album"}},
    {"use", {"User", "Agent", "Service", "Bot"}, {"Secret", "API", "Model"}},
    {"declare_intent", {"Agent", "Service", "Bot"}, {"Intent", "IntentCategory"}},
    {"delegate_intent", {"Agent", "Service"}, {"Intent", "Agent"}},
    {"escalate_intent", {"Agent", "Service", "Bot"}, {"Intent", "User"}},
    {"approve_intent", {"User", "Group", "Role"}, {"Intent"}},
    {"revoke_intent", {"User", "Agent", "Service"}, {"Intent"}},
    {"execute_with_intent", {"Agent", "Service", "Bot"}, {"Tool", "API", "Resource", "Document", "Database", "Model"}},
};

// Maps one attribute to its Cedar schema form by its kind: a String attribute gives
// {"type":"String","required":false}, while a StringSet gives
// {"type":"Set","element":{"type":"String"},"required":false}; Long and Boolean follow the String
// pattern with their own type names.
json::Value attribute_json(const Attr& attr) {
    json::Object out;
    switch (attr.type) {
        case AttrType::String: out.append_unique("type", "String"); break;
        case AttrType::Long: out.append_unique("type", "Long"); break;
        case AttrType::Boolean: out.append_unique("type", "Boolean"); break;
        case AttrType::StringSet:
            out.append_unique("type", "Set");
            // Cedar types a set by its element, so the element type sits nested under "element".
            out.append_unique("element", json::Object{{"type", "String"}});
            break;
    }
    // Written even when false, since Cedar treats an attribute without this member as required,
    // and engine-built entities lacking it would then fail conformance.
    out.append_unique("required", attr.required);
    return out;
}

// Turns a list of type names into a JSON array of strings in list order; an empty list gives [].
json::Value names(std::initializer_list<std::string_view> list) {
    json::Array out;
    out.reserve(list.size());
    for (std::string_view name : list) out.emplace_back(name);
    return out;
}

}  // namespace

// For example the Connect row becomes
// "Connect":{"shape":{"type":"Record","attributes":{"host":{"type":"String","required":true},"port":{"type":"Long","required":true},...}}},
// and the tunnel row becomes
// "tunnel":{"appliesTo":{"principalTypes":["Agent","Service","Bot"],"resourceTypes":["Connect"]}}.
json::Value builtin_schema_json() {
    json::Object entity_types;
    for (const EntityTypeDecl& type : kEntityTypes) {
        json::Object attributes;
        // Attribute order in the object follows the table row.
        for (const Attr& attr : type.attributes) attributes.append_unique(std::string(attr.name), attribute_json(attr));
        json::Object shape;
        // Cedar describes an entity's attributes as a Record shape.
        shape.append_unique("type", "Record");
        shape.append_unique("attributes", std::move(attributes));
        entity_types.append_unique(std::string(type.name), json::Object{{"shape", std::move(shape)}});
    }
    json::Object actions;
    for (const ActionDecl& action : kActions) {
        json::Object applies_to;
        // principalTypes and resourceTypes are the keys Cedar's appliesTo form expects.
        applies_to.append_unique("principalTypes", names(action.principals));
        applies_to.append_unique("resourceTypes", names(action.resources));
        actions.append_unique(std::string(action.name), json::Object{{"appliesTo", std::move(applies_to)}});
    }
    json::Object ns;
    ns.append_unique("entityTypes", std::move(entity_types));
    ns.append_unique("actions", std::move(actions));
    json::Object top;
    // The empty key is the empty namespace, so policies and requests name types unqualified, as
    // User or Document.
    top.append_unique("", std::move(ns));
    return top;
}

}  // namespace hm::policy
