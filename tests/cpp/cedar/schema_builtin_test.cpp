// The engine's built-in schema (24 entity types, 26 actions in the empty
// namespace) converts, and the entities the policy layer builds are checked
// against it as the policy layer expects.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cedar/conformance.hpp"
#include "schema_test_support.hpp"

namespace {

using hm::json::Array;
using hm::json::Object;
using schema_test::entity_of;

// One declared attribute of an entity type. required defaults to false, and exactly six rows below
// set it true, which is the count checked later.
struct Attr {
    std::string_view name;
    std::string_view type;  // "String", "Long", "Boolean" or "Set" (of String)
    bool required = false;
};
// An entity type name and its attribute list. The list may be empty of required attributes but
// never names parents or tags.
struct EntityRow {
    std::string_view name;
    std::vector<Attr> attrs;
};
// An action in the empty namespace with the principal and resource entity type names it applies
// to.
struct ActionRow {
    std::string_view name;
    std::vector<std::string_view> principals;
    std::vector<std::string_view> resources;
};

// The 24 entity types, built once in a function-local static and returned by reference, so every
// caller sees the same rows. Attribute totals across these rows are asserted to be 120.
const std::vector<EntityRow>& entity_rows() {
    static const std::vector<EntityRow> rows = {
        {"User", {{"department", "String"}, {"level", "Long"}, {"role", "String"}, {"email", "String"}, {"tenant_id", "String"}}},
        {"Group", {{"name", "String"}, {"description", "String"}}},
        {"Role", {{"name", "String"}, {"permissions", "Set"}}},
        {"Agent", {{"name", "String"}, {"provider", "String"}, {"model", "String"}, {"capabilities", "Set"},
                   {"trust_level", "Long"}, {"trust_state", "String"}, {"owner", "String"}, {"tenant_id", "String"},
                   {"max_tokens", "Long"}, {"allowed_tools", "Set"}, {"authority_class", "String", true}}},
        {"Service", {{"client_id", "String"}, {"service_name", "String"}, {"scopes", "Set"}, {"tenant_id", "String"},
                     {"environment", "String"}}},
        {"Bot", {{"bot_type", "String"}, {"owner", "String"}, {"rate_limit", "Long"}, {"tenant_id", "String"}}},
        {"Resource", {{"status", "String"}, {"owner", "String"}, {"type", "String"}, {"tenant_id", "String"},
                      {"classification", "String"}}},
        {"Tool", {{"name", "String"}, {"description", "String"}, {"category", "String"}, {"risk_level", "Long"},
                  {"requires_approval", "Boolean"}, {"allowed_principals", "Set"}, {"tenant_id", "String"}}},
        {"API", {{"endpoint", "String"}, {"method", "String"}, {"service", "String"}, {"owner", "String"},
                 {"rate_limit", "Long"}, {"tenant_id", "String"}}},
        {"Document", {{"name", "String"}, {"status", "String"}, {"owner", "String"}, {"type", "String"},
                      {"classification", "String"}, {"tenant_id", "String"}}},
        {"File", {{"path", "String"}, {"owner", "String"}, {"mime_type", "String"}, {"size", "Long"}, {"tenant_id", "String"}}},
        {"Database", {{"name", "String"}, {"table", "String"}, {"owner", "String"}, {"tenant_id", "String"}}},
        {"Model", {{"name", "String"}, {"provider", "String"}, {"version", "String"}, {"capabilities", "Set"},
                   {"cost_tier", "Long"}, {"tenant_id", "String"}}},
        {"Memory", {{"name", "String"}, {"type", "String"}, {"owner", "String"}, {"tenant_id", "String"}}},
        {"Conversation", {{"owner", "String"}, {"participants", "Set"}, {"status", "String"}, {"tenant_id", "String"}}},
        {"Prompt", {{"name", "String"}, {"category", "String"}, {"owner", "String"}, {"tenant_id", "String"}}},
        {"Workflow", {{"name", "String"}, {"owner", "String"}, {"status", "String"}, {"tenant_id", "String"}}},
        {"Secret", {{"name", "String"}, {"type", "String"}, {"owner", "String"}, {"tenant_id", "String"}}},
        {"Webhook", {{"url", "String"}, {"owner", "String"}, {"events", "Set"}, {"tenant_id", "String"}}},
        {"Photo", {{"status", "String"}, {"owner", "String"}, {"album", "String"}}},
        {"Album", {{"name", "String"}, {"owner", "String"}}},
        {"Connect", {{"host", "String", true}, {"port", "Long", true}, {"scheme", "String"}, {"resolved_ip", "String"},
                     {"is_ip_literal", "Boolean"}}},
        {"Intent", {{"objective", "String", true}, {"category", "String", true}, {"risk_level", "Long"},
                    {"justification", "String"}, {"parent_intent_id", "String"}, {"human_approved", "Boolean"},
                    {"approved_by", "String"}, {"tenant_id", "String"}, {"expected_actions", "Set"},
                    {"expected_resources", "Set"}}},
        {"IntentCategory", {{"name", "String", true}, {"description", "String"}, {"max_risk_level", "Long"},
                            {"requires_justification", "Boolean"}, {"requires_approval", "Boolean"},
                            {"allowed_actions", "Set"}, {"allowed_resources", "Set"}, {"tenant_id", "String"}}},
    };
    return rows;
}

// The 26 actions. Some actions list an entity type as a resource that also appears as a principal,
// such as Agent for chat.
const std::vector<ActionRow>& action_rows() {
    static const std::vector<ActionRow> rows = {
        {"create", {"User", "Group", "Role", "Agent", "Service", "Bot"},
         {"Resource", "Document", "File", "Database", "Memory", "Conversation", "Prompt", "Workflow", "Webhook"}},
        {"read", {"User", "Group", "Role", "Agent", "Service", "Bot"},
         {"Resource", "Tool", "API", "Document", "File", "Database", "Model", "Memory", "Conversation", "Prompt",
          "Workflow", "Secret", "Webhook", "Photo", "Album"}},
        {"update", {"User", "Group", "Role", "Agent", "Service", "Bot"},
         {"Resource", "Document", "File", "Database", "Memory", "Conversation", "Prompt", "Workflow", "Webhook"}},
        {"delete", {"User", "Group", "Role", "Agent", "Service"},
         {"Resource", "Tool", "Document", "File", "Database", "Memory", "Conversation", "Prompt", "Workflow",
          "Webhook", "Photo", "Album"}},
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
    return rows;
}

// Converts a list of type names into a JSON array of strings for principalTypes and resourceTypes.
Array names(const std::vector<std::string_view>& list) {
    Array out;
    for (auto name : list) out.emplace_back(name);
    return out;
}

// The JSON value laid out as the policy layer builds it.
hm::json::Value builtin_schema_json() {
    Object entity_types;
    for (const EntityRow& row : entity_rows()) {
        Object attributes;
        for (const Attr& attr : row.attrs) {
            Object declaration;
            // Every attribute gets a type and an explicit required flag, even when that flag is
            // false.
            declaration.set("type", attr.type);
            // Set attributes always get String elements, which is why a Long inside a Set
            // attribute fails conformance below.
            if (attr.type == "Set") declaration.set("element", Object{{"type", "String"}});
            declaration.set("required", attr.required);
            attributes.set(std::string(attr.name), std::move(declaration));
        }
        // Only a Record shape is written for each type. No memberOfTypes or tags are given, and
        // the conversion test checks that both stay empty.
        entity_types.set(std::string(row.name),
                         Object{{"shape", Object{{"type", "Record"}, {"attributes", std::move(attributes)}}}});
    }
    Object actions;
    for (const ActionRow& row : action_rows())
        actions.set(std::string(row.name),
                    Object{{"appliesTo", Object{{"principalTypes", names(row.principals)},
                                                {"resourceTypes", names(row.resources)}}}});
    // The single top-level key is the empty string, which is the empty namespace. That is why
    // entity type names stay unqualified and actions are found under type Action.
    return Object{{"", Object{{"entityTypes", std::move(entity_types)}, {"actions", std::move(actions)}}}};
}

const cedar::Schema& builtin_schema() {
    // The lambda runs once, on first use. If conversion fails, the failure is recorded against
    // whichever test called first, and an empty Schema is returned so later checks fail instead of
    // dereferencing a missing value.
    static const cedar::Schema schema = [] {
        auto converted = cedar::schema_from_json(builtin_schema_json());
        EXPECT_TRUE(converted.has_value()) << converted.error();
        return converted.value_or(cedar::Schema{});
    }();
    return schema;
}

// Converts a fresh copy rather than the cached one, so a conversion failure is reported by this
// test.
TEST(SchemaBuiltin, ConvertsWithEveryDeclaration) {
    auto converted = cedar::schema_from_json(builtin_schema_json());
    ASSERT_TRUE(converted.has_value()) << converted.error();
    const cedar::Schema& schema = *converted;
    ASSERT_EQ(schema.entity_types().size(), 24u);
    ASSERT_EQ(schema.actions().size(), 26u);

    std::size_t attributes = 0, required = 0;
    for (const EntityRow& row : entity_rows()) {
        const cedar::EntityTypeDecl* decl = schema.find_entity_type(row.name);
        ASSERT_NE(decl, nullptr) << row.name;
        // decl->shape is a handle resolved through schema.type, and its attributes are what the
        // counts below add up.
        const auto& declared = schema.type(decl->shape).attributes;
        attributes += declared.size();
        for (const auto& attr : declared) required += attr.required ? 1 : 0;
        EXPECT_TRUE(decl->member_of_types.empty());
        EXPECT_FALSE(decl->tags.has_value());
    }
    EXPECT_EQ(attributes, 120u);
    EXPECT_EQ(required, 6u);

    // Actions are looked up by entity uid, with type Action and the action name as id.
    const cedar::ActionDecl* tunnel =
        schema.find_action({cedar::EntityType::from_checked("Action"), "tunnel"});
    ASSERT_NE(tunnel, nullptr);
    ASSERT_TRUE(tunnel->applies_to.has_value());
    ASSERT_EQ(tunnel->applies_to->resource_types.size(), 1u);
    // Resource types are stored as handles and resolved back to their names through
    // schema.entity_type.
    EXPECT_EQ(schema.entity_type(tunnel->applies_to->resource_types[0]).name.str(), "Connect");
    // The schema yields one action entity for each declared action.
    EXPECT_EQ(schema.action_entities().size(), 26u);
}

// A labelled entity in JSON text and whether it should pass the conformance check against the
// built-in schema.
struct ConformanceCase {
    const char* label;
    const char* entity;
    bool conforms;
};

TEST(SchemaBuiltin, ChecksEntitiesAsThePolicyLayerBuildsThem) {
    // The passing cases show that optional attributes may be left out, empty sets are accepted,
    // and an attribute named type is ordinary. The failing cases cover a missing required
    // attribute, an attribute not declared for its type, a type name in a different case or behind
    // a namespace, a value of the wrong kind, and a parent when no type declares memberOfTypes.
    const ConformanceCase cases[] = {
        {"user with every attribute",
         R"({"uid": {"type": "User", "id": "u1"}, "attrs": {"department": "eng", "level": 3, "role": "dev",
             "email": "a@b.c", "tenant_id": "t"}})",
         true},
        {"user without attributes", R"({"uid": {"type": "User", "id": "u1"}})", true},
        {"agent with its required attribute and sets of strings",
         R"({"uid": {"type": "Agent", "id": "a"}, "attrs": {"authority_class": "x", "capabilities": ["a", "b"],
             "allowed_tools": [], "trust_level": 2}})",
         true},
        {"connect with host and port", R"({"uid": {"type": "Connect", "id": "h:1"}, "attrs": {"host": "h", "port": 1}})",
         true},
        {"type is an ordinary attribute of Resource", R"({"uid": {"type": "Resource", "id": "r"}, "attrs": {"type": "doc"}})",
         true},
        {"agent without authority_class", R"({"uid": {"type": "Agent", "id": "a"}, "attrs": {"name": "n"}})", false},
        {"connect without port", R"({"uid": {"type": "Connect", "id": "h"}, "attrs": {"host": "h"}})", false},
        {"connect without host", R"({"uid": {"type": "Connect", "id": "h"}, "attrs": {"port": 1}})", false},
        {"intent without objective",
         R"({"uid": {"type": "Intent", "id": "i"}, "attrs": {"category": "c"}})", false},
        {"intent category without name", R"({"uid": {"type": "IntentCategory", "id": "c"}})", false},
        {"bot with name", R"({"uid": {"type": "Bot", "id": "b"}, "attrs": {"name": "n"}})", false},
        {"service with name", R"({"uid": {"type": "Service", "id": "s"}, "attrs": {"name": "n"}})", false},
        {"group with tenant_id", R"({"uid": {"type": "Group", "id": "g"}, "attrs": {"tenant_id": "t"}})", false},
        {"file with classification", R"({"uid": {"type": "File", "id": "f"}, "attrs": {"classification": "x"}})", false},
        {"type text in lower case", R"({"uid": {"type": "agent", "id": "a"}, "attrs": {"authority_class": "x"}})", false},
        {"type behind a namespace", R"({"uid": {"type": "NS::Agent", "id": "a"}, "attrs": {"authority_class": "x"}})",
         false},
        {"long where a string is declared", R"({"uid": {"type": "User", "id": "u"}, "attrs": {"role": 1}})", false},
        {"string where a long is declared", R"({"uid": {"type": "User", "id": "u"}, "attrs": {"level": "3"}})", false},
        {"long in a set of strings", R"({"uid": {"type": "Role", "id": "r"}, "attrs": {"permissions": ["a", 1]}})", false},
        {"string where a set is declared", R"({"uid": {"type": "Role", "id": "r"}, "attrs": {"permissions": "a"}})", false},
        {"string where a boolean is declared",
         R"({"uid": {"type": "Tool", "id": "t"}, "attrs": {"requires_approval": "yes"}})", false},
        {"parent although no type has memberOfTypes",
         R"({"uid": {"type": "User", "id": "u"}, "parents": [{"type": "Group", "id": "g"}]})", false},
    };
    for (const auto& c : cases) {
        // Each case checks a single entity, built from its JSON text by entity_of, against the
        // cached schema.
        auto result = cedar::create_conforming_entities({entity_of(c.entity)}, builtin_schema());
        if (c.conforms) {
            EXPECT_TRUE(result.has_value()) << c.label << ": " << result.error();
        } else {
            ASSERT_FALSE(result.has_value()) << c.label;
            // Every kind of non-conformance yields the same message, so the label is the only way
            // to tell which case failed.
            EXPECT_EQ(result.error(), "entity does not conform to the schema") << c.label;
        }
    }
}

// Two entries with the same uid, as when principal and resource are the same user, are refused as
// a duplicate, and the error names the uid in Cedar syntax.
TEST(SchemaBuiltin, PrincipalAndResourceWithOneUidAreADuplicate) {
    auto result = cedar::create_conforming_entities(
        {entity_of(R"({"uid": {"type": "User", "id": "u1"}})"), entity_of(R"({"uid": {"type": "User", "id": "u1"}})")},
        builtin_schema());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "duplicate entity entry `User::\"u1\"`");
}

// The collection has 28 entries by default: the 2 given entities plus one entity for each of the
// 26 actions.
TEST(SchemaBuiltin, CollectionHoldsTheGivenEntitiesAndTheActions) {
    auto principal = entity_of(R"({"uid": {"type": "User", "id": "u1"}, "attrs": {"level": 2}})");
    auto resource = entity_of(R"({"uid": {"type": "Document", "id": "d1"}, "attrs": {"owner": "u1"}})");
    auto with_actions = cedar::create_conforming_entities({principal, resource}, builtin_schema());
    ASSERT_TRUE(with_actions.has_value()) << with_actions.error();
    EXPECT_EQ(with_actions->size(), 28u);
    const cedar::Entity* found = with_actions->find(principal.uid);
    ASSERT_NE(found, nullptr);
    // The stored entity keeps the attributes it was given.
    EXPECT_EQ(found->attrs, principal.attrs);
    EXPECT_NE(with_actions->find({cedar::EntityType::from_checked("Action"), "read"}), nullptr);

    // SchemaActions::Omit leaves the action entities out, leaving only the 2 given entities.
    auto without = cedar::create_conforming_entities({principal, resource}, builtin_schema(), cedar::SchemaActions::Omit);
    ASSERT_TRUE(without.has_value()) << without.error();
    EXPECT_EQ(without->size(), 2u);
}

}  // namespace
