// The engine's built-in schema (24 entity types, 26 actions in the empty
// namespace) converts, and the entities the policy layer builds are checked
// against it as the policy layer expects.
#include <gtest/gtest.h>

#include <string>

#include "cedar/conformance.hpp"
#include "cedar/json/schema.hpp"
#include "core/policy/builtin_schema.hpp"
#include "tests/cpp/cedar_json/schema_test_support.hpp"

namespace {

using schema_test::entity_of;

// Converts the built-in schema once, on the first call, and reuses it across tests. A failed
// conversion is reported through EXPECT_TRUE and replaced by an empty Schema, so the calling test
// fails on its own checks instead of reading a missing value.
const cedar::Schema& builtin_schema() {
    static const cedar::Schema schema = [] {
        auto converted = cedar::schema_from_json(hm::policy::builtin_schema_json());
        EXPECT_TRUE(converted.has_value()) << converted.error();
        return converted.value_or(cedar::Schema{});
    }();
    return schema;
}

TEST(SchemaBuiltin, ConvertsWithEveryDeclaration) {
    auto converted = cedar::schema_from_json(hm::policy::builtin_schema_json());
    ASSERT_TRUE(converted.has_value()) << converted.error();
    const cedar::Schema& schema = *converted;
    ASSERT_EQ(schema.entity_types().size(), 24u);
    ASSERT_EQ(schema.actions().size(), 26u);

    std::size_t attributes = 0, required = 0;
    for (const cedar::EntityTypeDecl& type : schema.entity_types()) {
        // Lookup by name must return the very declaration being iterated, not a copy or another
        // entry with the same name.
        const cedar::EntityTypeDecl* decl = schema.find_entity_type(type.name.str());
        ASSERT_EQ(decl, &type) << type.name.str();
        const auto& declared = schema.type(decl->shape).attributes;
        attributes += declared.size();
        for (const auto& attr : declared) required += attr.required ? 1 : 0;
        // No type declares parents or tags, which is why any entity with parents fails conformance
        // in the next test.
        EXPECT_TRUE(decl->member_of_types.empty());
        EXPECT_FALSE(decl->tags.has_value());
    }
    // The 134 attributes and 3 required ones match what builtin_schema_test counts in the raw
    // JSON, so conversion keeps every attribute declaration.
    EXPECT_EQ(attributes, 134u);
    EXPECT_EQ(required, 3u);

    // An action is keyed by a uid whose type is Action in the empty namespace and whose id is the
    // action name.
    const cedar::ActionDecl* tunnel =
        schema.find_action({cedar::EntityType::from_checked("Action"), "tunnel"});
    ASSERT_NE(tunnel, nullptr);
    ASSERT_TRUE(tunnel->applies_to.has_value());
    ASSERT_EQ(tunnel->applies_to->resource_types.size(), 1u);
    // resource_types holds references that resolve through schema.entity_type; tunnel applies only
    // to Connect.
    EXPECT_EQ(schema.entity_type(tunnel->applies_to->resource_types[0]).name.str(), "Connect");
    // There is one action entity per declared action, which is where the 26 extra entities in the
    // collection test come from.
    EXPECT_EQ(schema.action_entities().size(), 26u);
}

// label names the case in failure output, and conforms says whether the single entity should pass
// the schema check.
struct ConformanceCase {
    const char* label;
    const char* entity;
    bool conforms;
};

// Only three attributes are required, Agent's authority_class and Connect's host and port, so a
// bare uid passes, while undeclared attributes fail. Type names must match exactly, so lower case
// or a namespace fails, and declared kinds are checked strictly, with no conversion between string
// and long.
TEST(SchemaBuiltin, ChecksEntitiesAsThePolicyLayerBuildsThem) {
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
         R"({"uid": {"type": "Intent", "id": "i"}, "attrs": {"category": "c"}})", true},
        {"intent category without name", R"({"uid": {"type": "IntentCategory", "id": "c"}})", true},
        {"bot as the engine builds it", R"({"uid": {"type": "Bot", "id": "b"}, "attrs": {"name": "n", "trust_level": 2}})",
         true},
        {"service as the engine builds it",
         R"({"uid": {"type": "Service", "id": "s"}, "attrs": {"name": "n", "owner": "o", "trust_level": 1}})", true},
        {"group with tenant_id", R"({"uid": {"type": "Group", "id": "g"}, "attrs": {"tenant_id": "t"}})", true},
        {"file with name and classification",
         R"({"uid": {"type": "File", "id": "f"}, "attrs": {"name": "n", "classification": "x"}})", true},
        {"api with name and version", R"({"uid": {"type": "API", "id": "a"}, "attrs": {"name": "n", "version": "1"}})",
         true},
        {"model with max_tokens", R"({"uid": {"type": "Model", "id": "m"}, "attrs": {"max_tokens": 5}})", true},
        {"bot with a string trust_level", R"({"uid": {"type": "Bot", "id": "b"}, "attrs": {"trust_level": "2"}})", false},
        {"service with an undeclared attribute", R"({"uid": {"type": "Service", "id": "s"}, "attrs": {"x": "n"}})",
         false},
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
    // Each entity is checked alone, so a failure can only come from that entity.
    for (const auto& c : cases) {
        auto result = cedar::create_conforming_entities({entity_of(c.entity)}, builtin_schema());
        if (c.conforms) {
            EXPECT_TRUE(result.has_value()) << c.label << ": " << result.error();
        } else {
            // ASSERT stops the case before error() is read from a success. Every refusal carries
            // the same generic message, so only the label tells the cases apart.
            ASSERT_FALSE(result.has_value()) << c.label;
            EXPECT_EQ(result.error(), "entity does not conform to the schema") << c.label;
        }
    }
}

// Two entries with one uid are refused even when they are identical, and the message names the uid
// in Type::"id" form.
TEST(SchemaBuiltin, PrincipalAndResourceWithOneUidAreADuplicate) {
    auto result = cedar::create_conforming_entities(
        {entity_of(R"({"uid": {"type": "User", "id": "u1"}})"), entity_of(R"({"uid": {"type": "User", "id": "u1"}})")},
        builtin_schema());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "duplicate entity entry `User::\"u1\"`");
}

TEST(SchemaBuiltin, CollectionHoldsTheGivenEntitiesAndTheActions) {
    auto principal = entity_of(R"({"uid": {"type": "User", "id": "u1"}, "attrs": {"level": 2}})");
    auto resource = entity_of(R"({"uid": {"type": "Document", "id": "d1"}, "attrs": {"owner": "u1"}})");
    auto with_actions = cedar::create_conforming_entities({principal, resource}, builtin_schema());
    ASSERT_TRUE(with_actions.has_value()) << with_actions.error();
    // 28 is the two given entities plus the 26 action entities that the schema adds by default.
    EXPECT_EQ(with_actions->size(), 28u);
    const cedar::Entity* found = with_actions->find(principal.uid);
    ASSERT_NE(found, nullptr);
    // The attributes are kept exactly as given.
    EXPECT_EQ(found->attrs, principal.attrs);
    EXPECT_NE(with_actions->find({cedar::EntityType::from_checked("Action"), "read"}), nullptr);

    // SchemaActions::Omit leaves only the two given entities.
    auto without = cedar::create_conforming_entities({principal, resource}, builtin_schema(), cedar::SchemaActions::Omit);
    ASSERT_TRUE(without.has_value()) << without.error();
    EXPECT_EQ(without->size(), 2u);
}

}  // namespace
