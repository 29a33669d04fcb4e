// Entity collections checked against a schema: every kind of attribute type,
// parents, tags, enumerated types, action entities, and which refusal wins
// when an entry is both a duplicate and non-conforming.
#include <gtest/gtest.h>

#include <string>

#include "cedar/conformance.hpp"
#include "cedar/json/schema.hpp"
#include "schema_test_support.hpp"

namespace {

using schema_test::entity_of;
using schema_test::schema_of;

// The schema is built once on first call and shared by every test. The empty namespace declares
// Global. App declares a common record type Address, a self-nesting Group, and an enumerated Color
// with ids red and green. App also declares a User with one required attribute, name, plus many
// optional ones and Long tags. Three actions are chained preview → view → read.
const cedar::Schema& app_schema() {
    static const cedar::Schema schema = schema_of(R"({
        "": {"entityTypes": {"Global": {}}, "actions": {}},
        "App": {
            "commonTypes": {
                "Address": {"type": "Record", "attributes": {
                    "city": {"type": "String"}, "zip": {"type": "Long", "required": false}}}
            },
            "entityTypes": {
                "Group": {"memberOfTypes": ["Group"]},
                "Color": {"enum": ["red", "green"]},
                "User": {
                    "memberOfTypes": ["Group", "Color", "Global"],
                    "shape": {"type": "Record", "attributes": {
                        "name": {"type": "String"},
                        "age": {"type": "Long", "required": false},
                        "admin": {"type": "Boolean", "required": false},
                        "labels": {"type": "Set", "element": {"type": "String"}, "required": false},
                        "address": {"type": "Address", "required": false},
                        "manager": {"type": "Entity", "name": "User", "required": false},
                        "friends": {"type": "Set", "element": {"type": "Entity", "name": "User"}, "required": false},
                        "favorite": {"type": "Entity", "name": "Color", "required": false},
                        "ip": {"type": "Extension", "name": "ipaddr", "required": false},
                        "limit": {"type": "decimal", "required": false},
                        "matrix": {"type": "Set", "element": {"type": "Set", "element": {"type": "Long"}}, "required": false}
                    }},
                    "tags": {"type": "Long"}
                }
            },
            "actions": {
                "read": {},
                "view": {"memberOf": [{"id": "read"}]},
                "preview": {"memberOf": [{"id": "view"}]}
            }
        }
    })");
    return schema;
}

// One entity given as JSON text, paired with whether it alone should conform to app_schema.
struct Case {
    const char* label;
    const char* entity;
    bool conforms;
};

// Each entity is checked two ways: alone in a collection through create_conforming_entities, and
// directly through conforms. Both must agree with the expected answer, and a refusal must carry
// exactly the generic non-conformance message.
void expect_cases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        auto result = cedar::create_conforming_entities({entity_of(c.entity)}, app_schema());
        if (c.conforms) {
            EXPECT_TRUE(result.has_value()) << c.label << ": " << result.error();
        } else {
            ASSERT_FALSE(result.has_value()) << c.label;
            EXPECT_EQ(result.error(), "entity does not conform to the schema") << c.label;
        }
        EXPECT_EQ(cedar::conforms(entity_of(c.entity), app_schema()), c.conforms) << c.label;
    }
}

TEST(SchemaConformance, EntityTypeMustBeDeclaredExactly) {
    // Names must match exactly, and namespace and type are case-sensitive. Global lives only in
    // the empty namespace, so App::Global is unknown. Address is a common type, not an entity
    // type.
    expect_cases({
        {"declared", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n"}})", true},
        {"empty namespace", R"({"uid": {"type": "Global", "id": "g"}})", true},
        {"namespace in lower case", R"({"uid": {"type": "app::User", "id": "u"}, "attrs": {"name": "n"}})", false},
        {"type in lower case", R"({"uid": {"type": "App::user", "id": "u"}, "attrs": {"name": "n"}})", false},
        {"namespace left out", R"({"uid": {"type": "User", "id": "u"}, "attrs": {"name": "n"}})", false},
        {"namespace added", R"({"uid": {"type": "App::Global", "id": "g"}})", false},
        {"common type name", R"({"uid": {"type": "App::Address", "id": "a"}, "attrs": {"city": "c"}})", false},
    });
}

TEST(SchemaConformance, AttributesMatchTheirDeclaredTypes) {
    // The common type Address is checked as a nested record. Entity references must name the
    // declared type with its namespace, and Color references must use a declared id. Extension
    // values must be of the declared extension. Nested sets are checked at every level, so [[1],
    // [2, 3], []] conforms while [[1, "x"]] and [1] do not. A type with no shape takes no
    // attributes.
    expect_cases({
        {"every attribute of its type",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {
             "name": "n", "age": 3, "admin": false, "labels": ["a", "b"],
             "address": {"city": "c", "zip": 1},
             "manager": {"__entity": {"type": "App::User", "id": "m"}},
             "friends": [{"__entity": {"type": "App::User", "id": "f"}}],
             "favorite": {"__entity": {"type": "App::Color", "id": "red"}},
             "ip": {"__extn": {"fn": "ip", "arg": "10.0.0.1"}},
             "limit": {"__extn": {"fn": "decimal", "arg": "1.5"}},
             "matrix": [[1], [2, 3], []]}})",
         true},
        {"required attribute missing", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"age": 3}})", false},
        {"undeclared attribute", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "nick": "x"}})", false},
        {"undeclared attribute on a type without shape", R"({"uid": {"type": "App::Group", "id": "g"}, "attrs": {"x": 1}})",
         false},
        {"attribute name in another case", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"Name": "n"}})", false},
        {"long for a string", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": 1}})", false},
        {"boolean for a long", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "age": true}})", false},
        {"string for a boolean", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "admin": "true"}})",
         false},
        {"empty set of strings", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "labels": []}})", true},
        {"long in a set of strings", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "labels": ["a", 1]}})",
         false},
        {"string for a set", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "labels": "a"}})", false},
        {"record without its optional attribute",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "address": {"city": "c"}}})", true},
        {"record without its required attribute",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "address": {"zip": 1}}})", false},
        {"record with an undeclared attribute",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "address": {"city": "c", "street": "s"}}})",
         false},
        {"record attribute of the wrong type",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "address": {"city": "c", "zip": "1"}}})", false},
        {"set for a record", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "address": ["c"]}})", false},
        {"reference to another entity type",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "manager": {"__entity": {"type": "App::Group", "id": "g"}}}})",
         false},
        {"reference without the namespace",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "manager": {"__entity": {"type": "User", "id": "m"}}}})",
         false},
        {"record for a reference",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "manager": {"type": "App::User", "id": "m"}}})",
         false},
        {"reference of another type in a set",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "friends": [{"__entity": {"type": "App::User", "id": "f"}}, {"__entity": {"type": "App::Group", "id": "g"}}]}})",
         false},
        {"reference to an undeclared enumerated id",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "favorite": {"__entity": {"type": "App::Color", "id": "blue"}}}})",
         false},
        {"decimal for an ipaddr",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "ip": {"__extn": {"fn": "decimal", "arg": "1.0"}}}})",
         false},
        {"string for an ipaddr", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "ip": "10.0.0.1"}})",
         false},
        {"ipaddr for a decimal",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "limit": {"__extn": {"fn": "ip", "arg": "10.0.0.1"}}}})",
         false},
        {"string inside a set of sets of longs",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "matrix": [[1, "x"]]}})", false},
        {"long for a set inside a set", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n", "matrix": [1]}})",
         false},
    });
}

TEST(SchemaConformance, ParentsAndTagsFollowTheirDeclarations) {
    // User may sit under Group, Color or Global. Global declares no memberOfTypes, so it takes no
    // parent at all. Enumerated entities take no attributes or parents. Tags must be Long and are
    // allowed only on types that declare tags.
    expect_cases({
        {"parents of every declared parent type",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n"}, "parents": [
             {"type": "App::Group", "id": "g"}, {"type": "App::Color", "id": "red"}, {"type": "Global", "id": "x"}]})",
         true},
        {"parent of a type it may not be a member of",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n"}, "parents": [{"type": "App::User", "id": "v"}]})",
         false},
        {"parent of an undeclared type",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n"}, "parents": [{"type": "App::Team", "id": "t"}]})",
         false},
        {"parent with an undeclared enumerated id",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n"}, "parents": [{"type": "App::Color", "id": "blue"}]})",
         false},
        {"action as a parent",
         R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n"}, "parents": [{"type": "App::Action", "id": "read"}]})",
         false},
        {"parent of its own type", R"({"uid": {"type": "App::Group", "id": "a"}, "parents": [{"type": "App::Group", "id": "b"}]})",
         true},
        {"parent of a type without memberOfTypes", R"({"uid": {"type": "Global", "id": "g"}, "parents": [{"type": "Global", "id": "h"}]})",
         false},
        {"tags of the tag type", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n"}, "tags": {"a": 1, "b": 2}})",
         true},
        {"tag of another type", R"({"uid": {"type": "App::User", "id": "u"}, "attrs": {"name": "n"}, "tags": {"a": "1"}})",
         false},
        {"tags on a type without tags", R"({"uid": {"type": "App::Group", "id": "g"}, "tags": {"a": 1}})", false},
        {"declared enumerated id", R"({"uid": {"type": "App::Color", "id": "green"}})", true},
        {"undeclared enumerated id", R"({"uid": {"type": "App::Color", "id": "blue"}})", false},
        {"enumerated entity with an attribute", R"({"uid": {"type": "App::Color", "id": "red"}, "attrs": {"x": 1}})", false},
        {"enumerated entity with a parent",
         R"({"uid": {"type": "App::Color", "id": "red"}, "parents": [{"type": "App::Color", "id": "green"}]})", false},
    });
}

TEST(SchemaConformance, ActionEntitiesMatchTheirDeclaration) {
    // An action's parents must list every ancestor its declaration implies: preview alone needs
    // both view and read, and view without read fails. Groups it does not declare are refused, as
    // are attributes, tags, undeclared ids, and Action without the App namespace.
    expect_cases({
        {"action without groups", R"({"uid": {"type": "App::Action", "id": "read"}})", true},
        {"action with its group", R"({"uid": {"type": "App::Action", "id": "view"}, "parents": [{"type": "App::Action", "id": "read"}]})",
         true},
        {"action with every ancestor",
         R"({"uid": {"type": "App::Action", "id": "preview"}, "parents": [{"type": "App::Action", "id": "view"}, {"type": "App::Action", "id": "read"}]})",
         true},
        {"action missing its group", R"({"uid": {"type": "App::Action", "id": "view"}})", false},
        {"action whose group's group is not in the collection",
         R"({"uid": {"type": "App::Action", "id": "preview"}, "parents": [{"type": "App::Action", "id": "view"}]})", false},
        {"action with a group it does not declare",
         R"({"uid": {"type": "App::Action", "id": "read"}, "parents": [{"type": "App::Action", "id": "view"}]})", false},
        {"action with an attribute", R"({"uid": {"type": "App::Action", "id": "read"}, "attrs": {"x": 1}})", false},
        {"action with a tag", R"({"uid": {"type": "App::Action", "id": "read"}, "tags": {"x": 1}})", false},
        {"undeclared action", R"({"uid": {"type": "App::Action", "id": "write"}})", false},
        {"action of another namespace", R"({"uid": {"type": "Action", "id": "read"}})", false},
    });
}

// A user whose `name` is the given JSON value: "n" conforms, 1 does not.
cedar::Entity user(std::string id, const char* name_json = R"("n")") {
    // The id is left empty in the JSON and set afterwards, so ids with quotes, as in the escaping
    // case, need no JSON escaping. name_json is spliced in as raw JSON.
    cedar::Entity entity =
        entity_of(std::string(R"({"uid": {"type": "App::User", "id": ""}, "attrs": {"name": )") + name_json + "}}");
    entity.uid.id = std::move(id);
    return entity;
}

// A lone preview listing only view fails, but it passes when the collection also holds a view
// entry that lists read: ancestors are followed through other entries.
TEST(SchemaConformance, ActionAncestorsAreTakenWithinTheCollection) {
    auto preview = entity_of(R"({"uid": {"type": "App::Action", "id": "preview"}, "parents": [{"type": "App::Action", "id": "view"}]})");
    auto view = entity_of(R"({"uid": {"type": "App::Action", "id": "view"}, "parents": [{"type": "App::Action", "id": "read"}]})");
    auto lone_view = entity_of(R"({"uid": {"type": "App::Action", "id": "view"}})");

    auto both = cedar::create_conforming_entities({preview, view}, app_schema());
    ASSERT_TRUE(both.has_value()) << both.error();
    // preview reaches read through view's own entry.
    EXPECT_TRUE(both->is_in(preview.uid, {cedar::EntityType::from_checked("App::Action"), "read"}));

    // lone_view is missing its declared group read, so the pair fails even though preview's entry
    // is unchanged.
    auto broken = cedar::create_conforming_entities({preview, lone_view}, app_schema());
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error(), "entity does not conform to the schema");
}

// id, parent and attrs are spliced into JSON text unescaped, so they must be plain ids and valid
// JSON.
cedar::Entity group(const char* id, const char* parent, const char* attrs = "{}") {
    return entity_of(std::string(R"({"uid": {"type": "App::Group", "id": ")") + id + R"("}, "attrs": )" + attrs +
                     R"(, "parents": [{"type": "App::Group", "id": ")" + parent + R"("}]})");
}

// Built in code: the entities JSON reader refuses such an entity itself.
cedar::Entity read_under_a_group() {
    cedar::Entity read = entity_of(R"({"uid": {"type": "App::Action", "id": "read"}})");
    // The added parent is a Group, while read is declared with no groups at all.
    read.parents.push_back({cedar::EntityType::from_checked("App::Group"), "g"});
    return read;
}

TEST(SchemaConformance, RefusalsComeInCedarsOrder) {
    struct Collection {
        const char* label;
        std::vector<cedar::Entity> entities;
        const char* error;  // a part of the message when it names a cycle
    };
    // Duplicate uids are reported before any conformance failure, even when the non-conforming
    // entry comes first. With a, b, b, a the uid named is b, whose repeat comes earliest. The
    // quote in q"t appears backslash-escaped in the message. The two actions form a cycle, and
    // read also lists a group it does not declare, yet the cycle is reported.
    const Collection cases[] = {
        {"two conforming entries", {user("u"), user("u")}, "duplicate entity entry `App::User::\"u\"`"},
        {"non-conforming entry, then its duplicate", {user("u", "1"), user("u")}, "duplicate entity entry `App::User::\"u\"`"},
        {"non-conforming entry before a duplicate of another",
         {user("bad", "1"), user("v"), user("v")},
         "duplicate entity entry `App::User::\"v\"`"},
        {"the first repeated uid is named", {user("a"), user("b"), user("b"), user("a")}, "duplicate entity entry `App::User::\"b\"`"},
        {"ids are escaped", {user("q\"t"), user("q\"t")}, "duplicate entity entry `App::User::\"q\\\"t\"`"},
        {"non-conforming without duplicates", {user("u"), user("v", "1")}, "entity does not conform to the schema"},
        {"cycle of conforming entities", {group("a", "b"), group("b", "a")}, "cycle"},
        // Cedar looks for cycles after checking the entities that are not
        // actions, but before checking the actions.
        {"cycle through a non-conforming entity", {group("a", "b", R"({"x": 1})"), group("b", "a")},
         "entity does not conform to the schema"},
        {"cycle beside a non-conforming entity", {group("a", "b"), group("b", "a"), user("u", "1")},
         "entity does not conform to the schema"},
        {"cycle of actions",
         {entity_of(R"({"uid": {"type": "App::Action", "id": "read"}, "parents": [{"type": "App::Action", "id": "view"}]})"),
          entity_of(R"({"uid": {"type": "App::Action", "id": "view"}, "parents": [{"type": "App::Action", "id": "read"}]})")},
         "cycle"},
        {"action grouped under a non-action", {read_under_a_group()}, "entity does not conform to the schema"},
    };
    for (const auto& c : cases) {
        auto result = cedar::create_conforming_entities(c.entities, app_schema());
        ASSERT_FALSE(result.has_value()) << c.label;
        // Cycle messages name a vertex, so they are matched by substring; every other message must
        // match exactly.
        if (std::string_view(c.error) == "cycle")
            EXPECT_NE(result.error().find("cycle"), std::string::npos) << c.label << ": " << result.error();
        else
            EXPECT_EQ(result.error(), c.error) << c.label;
    }
}

TEST(SchemaConformance, SchemaActionsJoinTheCollection) {
    const cedar::EntityType action_type = cedar::EntityType::from_checked("App::Action");
    const cedar::EntityUid preview{action_type, "preview"}, read{action_type, "read"};

    auto added = cedar::create_conforming_entities({user("u")}, app_schema());
    ASSERT_TRUE(added.has_value()) << added.error();
    // Four entries: the user plus the schema's three actions read, view and preview.
    EXPECT_EQ(added->size(), 4u);
    // The added actions carry the schema's memberOf links, so preview is in read through view.
    EXPECT_TRUE(added->is_in(preview, read));

    // A given action entity stands in for the schema's own: no duplicate.
    auto given = cedar::create_conforming_entities({entity_of(R"({"uid": {"type": "App::Action", "id": "read"}})")},
                                                   app_schema());
    ASSERT_TRUE(given.has_value()) << given.error();
    // Three entries: the given read plus view and preview from the schema.
    EXPECT_EQ(given->size(), 3u);

    // With Omit no schema actions are added, so only the user remains and preview is not in read.
    auto omitted = cedar::create_conforming_entities({user("u")}, app_schema(), cedar::SchemaActions::Omit);
    ASSERT_TRUE(omitted.has_value()) << omitted.error();
    EXPECT_EQ(omitted->size(), 1u);
    EXPECT_FALSE(omitted->is_in(preview, read));
}

TEST(SchemaConformance, ReferencesToActionsNameDeclaredActions) {
    // An attribute may refer to the actions of a namespace that declares some.
    const cedar::Schema schema = schema_of(R"({"N": {"entityTypes": {"E": {"shape": {"type": "Record", "attributes": {
        "act": {"type": "Entity", "name": "Action"}}}}}, "actions": {"read": {}}}})");
    // The type name "Action" inside namespace N resolves against N's actions. So N::Action::"read"
    // conforms, while "edit" and an Action without the namespace are refused.
    const Case cases[] = {
        {"declared action", R"({"uid": {"type": "N::E", "id": "e"}, "attrs": {"act": {"__entity": {"type": "N::Action", "id": "read"}}}})",
         true},
        {"undeclared action", R"({"uid": {"type": "N::E", "id": "e"}, "attrs": {"act": {"__entity": {"type": "N::Action", "id": "edit"}}}})",
         false},
        {"action of another namespace",
         R"({"uid": {"type": "N::E", "id": "e"}, "attrs": {"act": {"__entity": {"type": "Action", "id": "read"}}}})", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cedar::conforms(entity_of(c.entity), schema), c.conforms) << c.label;

    // With no actions declared in N, the same attribute type fails at schema parsing, which names
    // Action as an undeclared entity type.
    auto without_actions = cedar::schema_from_json_text(
        R"({"N": {"entityTypes": {"E": {"shape": {"type": "Record", "attributes": {"act": {"type": "Entity", "name": "Action"}}}}}, "actions": {}}})");
    ASSERT_FALSE(without_actions.has_value());
    EXPECT_NE(without_actions.error().find("undeclared entity type `Action`"), std::string::npos) << without_actions.error();
}

TEST(SchemaConformance, EmptySchemaAdmitsNoEntity) {
    // A default-constructed schema declares nothing: an empty collection is accepted, and any
    // entity is refused with the generic message.
    const cedar::Schema empty;
    EXPECT_TRUE(cedar::create_conforming_entities({}, empty).has_value());
    auto result = cedar::create_conforming_entities({entity_of(R"({"uid": {"type": "A", "id": "a"}})")}, empty);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "entity does not conform to the schema");
}

}  // namespace
