// Conversion of schemas from their JSON form: what is refused (with a
// message naming the fault), what is accepted, and how names resolve.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "schema_test_support.hpp"

namespace {

using hm::json::Array;
using hm::json::Object;
using schema_test::schema_of;

struct Refusal {
    const char* schema;
    const char* message_part;
};

void expect_refused(const Refusal& c) {
    auto result = cedar::schema_from_json_text(c.schema);
    ASSERT_FALSE(result.has_value()) << c.schema;
    EXPECT_NE(result.error().find(c.message_part), std::string::npos)
        << "message: " << result.error() << "\nschema: " << c.schema;
}

TEST(SchemaJson, RefusesMalformedStructure) {
    const Refusal cases[] = {
        {R"([])", "a schema must be a JSON object"},
        {R"({"": 1})", "the empty namespace: expected an object"},
        {R"({"": {"actions": {}}})", "missing key `entityTypes`"},
        {R"({"": {"entityTypes": {}}})", "missing key `actions`"},
        {R"({"": {"entityTypes": [], "actions": {}}})", "`entityTypes` must be an object"},
        {R"({"": {"entityTypes": {}, "actions": {}, "commonTypes": null}})", "`commonTypes` must be an object"},
        {R"({"": {"entityTypes": {}, "actions": {}, "foo": {}}})", "unexpected key `foo`"},
        {R"({"": {"entityTypes": {}, "actions": {}, "annotations": {}}})", "annotations are not allowed on the empty namespace"},
        {R"({"N": {"entityTypes": {}, "actions": {}, "annotations": {"a b": "x"}}})", "invalid annotation name `a b`"},
        {R"({"N": {"entityTypes": {"A": {"annotations": {"doc": 1}}}, "actions": {}}})", "annotation `doc` must be a string"},
        {R"({"": {"entityTypes": {"A": 1}, "actions": {}}})", "entity type `A`: expected an object"},
        {R"({"": {"entityTypes": {"A": {"foo": 1}}, "actions": {}}})", "entity type `A`: unexpected key `foo`"},
        {R"({"": {"entityTypes": {"A": {"memberOfTypes": "B"}}, "actions": {}}})", "expected an array of entity type names"},
        {R"({"": {"entityTypes": {"A": {"memberOfTypes": [1]}}, "actions": {}}})", "expected an array of entity type names"},
        {R"({"": {"entityTypes": {"A": {"shape": null}}, "actions": {}}})", "a type must be a JSON object"},
        {R"({"": {"entityTypes": {"A": {"shape": {"attributes": {}}}}, "actions": {}}})", "missing key `type`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": 1}}}, "actions": {}}})", "`type` must be a string"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record"}}}, "actions": {}}})", "missing key `attributes`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": []}}}, "actions": {}}})",
         "`attributes` must be an object"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {}, "required": false}}}, "actions": {}}})",
         "unexpected key `required`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Long", "required": "yes"}}}}}, "actions": {}}})",
         "attribute `x`: `required` must be a boolean"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Long", "element": {"type": "Long"}}}}}}, "actions": {}}})",
         "attribute `x`: unexpected key `element`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Set"}}}}}, "actions": {}}})",
         "needs the key `element`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Set", "element": {"type": "Long", "required": false}}}}}}, "actions": {}}})",
         "unexpected key `required`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Entity"}}}}}, "actions": {}}})",
         "missing key `name`"},
        {R"({"": {"entityTypes": {"A": {"enum": []}}, "actions": {}}})", "`enum` must be a non-empty array of strings"},
        {R"({"": {"entityTypes": {"A": {"enum": [1]}}, "actions": {}}})", "`enum` must be a non-empty array of strings"},
        {R"({"": {"entityTypes": {"A": {"enum": ["a"], "memberOfTypes": []}}, "actions": {}}})",
         "unexpected key `memberOfTypes` beside `enum`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": 1}}})", "action `Action::\"a\"`: expected an object"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"foo": 1}}}})", "unexpected key `foo`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"attributes": {}}}}})", "unsupported feature"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {}, "b": {"memberOf": ["a"]}}}})", "a group must be an object"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {}, "b": {"memberOf": [{"id": "a", "x": 1}]}}}})", "unexpected key `x`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"appliesTo": []}}}})", "`appliesTo` must be an object"},
        {R"({"": {"entityTypes": {"U": {}}, "actions": {"a": {"appliesTo": {"principalTypes": ["U"]}}}}})",
         "missing key `resourceTypes`"},
        {R"({"": {"entityTypes": {"U": {}}, "actions": {"a": {"appliesTo": {"principalTypes": [], "resourceTypes": [], "x": 1}}}}})",
         "unexpected key `x`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"appliesTo": {"principalTypes": [], "resourceTypes": [], "context": {"type": "Long"}}}}}})",
         "context is declared with a type other than `Record`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "String"}}}, "actions": {}}})",
         "shape is declared with a type other than `Record`"},
        {R"({"": {"commonTypes": {"T": {"type": "Long"}}, "entityTypes": {"A": {"shape": {"type": "T"}}}, "actions": {}}})",
         "shape is declared with a type other than `Record`"},
        {R"({"": {"commonTypes": {"T": {"type": "Long", "required": false}}, "entityTypes": {}, "actions": {}}})",
         "unexpected key `required`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {}, "additionalAttributes": true}}}, "actions": {}}})",
         "unsupported feature"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {}, "additionalAttributes": 1}}}, "actions": {}}})",
         "`additionalAttributes` must be a boolean"},
    };
    for (const auto& c : cases) expect_refused(c);
}

TEST(SchemaJson, RefusesBadNames) {
    const Refusal cases[] = {
        {R"({"a b": {"entityTypes": {}, "actions": {}}})", "invalid namespace name `a b`"},
        {R"({"__cedar": {"entityTypes": {}, "actions": {}}})", "invalid namespace name `__cedar`"},
        {R"({"N::if": {"entityTypes": {}, "actions": {}}})", "invalid namespace name `N::if`"},
        {R"({"": {"entityTypes": {"A::B": {}}, "actions": {}}})", "invalid entity type name `A::B`"},
        {R"({"": {"entityTypes": {"in": {}}, "actions": {}}})", "invalid entity type name `in`"},
        {R"({"": {"entityTypes": {"": {}}, "actions": {}}})", "invalid entity type name ``"},
        {R"({"N": {"entityTypes": {"Action": {}}, "actions": {}}})", "`Action` cannot name an entity type"},
        {R"({"": {"commonTypes": {"String": {"type": "Long"}}, "entityTypes": {}, "actions": {}}})",
         "`String` is a built-in type name"},
        {R"({"": {"commonTypes": {"Bool": {"type": "Long"}}, "entityTypes": {}, "actions": {}}})",
         "`Bool` is a built-in type name"},
        {R"({"": {"commonTypes": {"__cedar": {"type": "Long"}}, "entityTypes": {}, "actions": {}}})",
         "invalid common type name `__cedar`"},
        {R"({"": {"commonTypes": {"A::B": {"type": "Long"}}, "entityTypes": {}, "actions": {}}})",
         "invalid common type name `A::B`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Strin"}}}}}, "actions": {}}})",
         "entity type `A`: shape: attribute `x`: failed to resolve type `Strin`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "a b"}}}}}, "actions": {}}})",
         "invalid type name `a b`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": ""}}}}}, "actions": {}}})",
         "invalid type name ``"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "__cedar::Foo"}}}}}, "actions": {}}})",
         "failed to resolve type `__cedar::Foo`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Entity", "name": "B"}}}}}, "actions": {}}})",
         "undeclared entity type `B`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Entity", "name": "String"}}}}}, "actions": {}}})",
         "undeclared entity type `String`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Entity", "name": "a b"}}}}}, "actions": {}}})",
         "invalid entity type name `a b`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Extension", "name": "foo"}}}}}, "actions": {}}})",
         "unknown extension type `foo`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "Extension", "name": "Ipaddr"}}}}}, "actions": {}}})",
         "unknown extension type `Ipaddr`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "EntityOrCommon", "name": "Z"}}}}}, "actions": {}}})",
         "failed to resolve type `Z`"},
        {R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "EntityOrCommon", "name": "Boolean"}}}}}, "actions": {}}})",
         "failed to resolve type `Boolean`"},
        {R"({"": {"entityTypes": {"A": {"memberOfTypes": ["B"]}}, "actions": {}}})", "memberOfTypes: undeclared entity type `B`"},
        {R"({"": {"commonTypes": {"T": {"type": "Long"}}, "entityTypes": {"A": {"memberOfTypes": ["T"]}}, "actions": {}}})",
         "undeclared entity type `T`"},
        {R"({"": {"entityTypes": {"A": {"tags": {"type": "Nope"}}}, "actions": {}}})", "tags: failed to resolve type `Nope`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"appliesTo": {"principalTypes": ["X"], "resourceTypes": []}}}}})",
         "principalTypes: undeclared entity type `X`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"appliesTo": {"principalTypes": ["Action"], "resourceTypes": []}}}}})",
         "undeclared entity type `Action`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"memberOf": [{"id": "b"}]}}}})", "undeclared action `Action::\"b\"`"},
        {R"({"": {"entityTypes": {"U": {}}, "actions": {"a": {}, "b": {"memberOf": [{"id": "a", "type": "U"}]}}}})",
         "undeclared action `U::\"a\"`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {}, "b": {"memberOf": [{"id": "a", "type": "a b"}]}}}})",
         "invalid action type name `a b`"},
        // Qualified names are absolute: from N, "M::B" does not mean "N::M::B".
        {R"({"N::M": {"entityTypes": {"B": {}}, "actions": {}}, "N": {"entityTypes": {"A": {"memberOfTypes": ["M::B"]}}, "actions": {}}})",
         "undeclared entity type `M::B`"},
        // The empty namespace does not see into others.
        {R"({"": {"entityTypes": {"A": {"memberOfTypes": ["B"]}}, "actions": {}}, "N": {"entityTypes": {"B": {}}, "actions": {}}})",
         "undeclared entity type `B`"},
        // Nor does one namespace see the common types of another.
        {R"({"M": {"commonTypes": {"T": {"type": "Long"}}, "entityTypes": {}, "actions": {}}, "N": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {"x": {"type": "T"}}}}}, "actions": {}}})",
         "failed to resolve type `T`"},
    };
    for (const auto& c : cases) expect_refused(c);
}

TEST(SchemaJson, RefusesShadowingOfTheEmptyNamespace) {
    const Refusal cases[] = {
        {R"({"": {"entityTypes": {"A": {}}, "actions": {}}, "N": {"entityTypes": {"A": {}}, "actions": {}}})",
         "definition of `N::A` illegally shadows the existing definition of `A`"},
        {R"({"N": {"commonTypes": {"T": {"type": "Long"}}, "entityTypes": {}, "actions": {}}, "": {"commonTypes": {"T": {"type": "Long"}}, "entityTypes": {}, "actions": {}}})",
         "definition of `N::T` illegally shadows the existing definition of `T`"},
        {R"({"": {"entityTypes": {"X": {}}, "actions": {}}, "N": {"commonTypes": {"X": {"type": "Long"}}, "entityTypes": {}, "actions": {}}})",
         "definition of `N::X` illegally shadows"},
        {R"({"": {"commonTypes": {"X": {"type": "Long"}}, "entityTypes": {}, "actions": {}}, "N": {"entityTypes": {"X": {}}, "actions": {}}})",
         "definition of `N::X` illegally shadows"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {}}}, "N": {"entityTypes": {}, "actions": {"a": {}}}})",
         "definition of `N::Action::\"a\"` illegally shadows the existing definition of `Action::\"a\"`"},
    };
    for (const auto& c : cases) expect_refused(c);
}

TEST(SchemaJson, RefusesCycles) {
    const Refusal cases[] = {
        {R"({"": {"commonTypes": {"A": {"type": "B"}, "B": {"type": "A"}}, "entityTypes": {}, "actions": {}}})",
         "cycle in common type references containing `A`"},
        {R"({"": {"commonTypes": {"A": {"type": "Set", "element": {"type": "A"}}}, "entityTypes": {}, "actions": {}}})",
         "cycle in common type references containing `A`"},
        {R"({"": {"commonTypes": {"P": {"type": "Record", "attributes": {"next": {"type": "P", "required": false}}}}, "entityTypes": {}, "actions": {}}})",
         "cycle in common type references containing `P`"},
        {R"({"N": {"commonTypes": {"A": {"type": "EntityOrCommon", "name": "B"}, "B": {"type": "Set", "element": {"type": "N::C"}}, "C": {"type": "A"}}, "entityTypes": {}, "actions": {}}})",
         "cycle in common type references containing `N::A`"},
        // Reached only from an entity type: still found.
        {R"({"": {"commonTypes": {"A": {"type": "Set", "element": {"type": "A"}}}, "entityTypes": {"E": {"tags": {"type": "A"}}}, "actions": {}}})",
         "cycle in common type references"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"memberOf": [{"id": "a"}]}}}})",
         "cycle in action hierarchy containing `Action::\"a\"`"},
        {R"({"": {"entityTypes": {}, "actions": {"a": {"memberOf": [{"id": "b"}]}, "b": {"memberOf": [{"id": "c"}]}, "c": {"memberOf": [{"id": "a"}]}}}})",
         "cycle in action hierarchy"},
    };
    for (const auto& c : cases) expect_refused(c);
}

TEST(SchemaJson, RefusesDuplicateDeclarations) {
    // The JSON text reader keeps one member per key; values built in code can
    // hold the same key twice.
    auto empty_namespace = [] { return Object{{"entityTypes", Object{}}, {"actions", Object{}}}; };
    auto with = [&](const char* key, Object members) {
        Object ns = empty_namespace();
        ns.set(key, std::move(members));
        Object root;
        root.set("N", std::move(ns));
        return hm::json::Value(std::move(root));
    };
    auto twice = [](const char* name, hm::json::Value value) {
        Object o;
        o.append_unique(name, value);
        o.append_unique(name, std::move(value));
        return o;
    };
    Object two_namespaces;
    two_namespaces.append_unique("N", empty_namespace());
    two_namespaces.append_unique("N", empty_namespace());

    const std::pair<hm::json::Value, const char*> cases[] = {
        {hm::json::Value(std::move(two_namespaces)), "namespace `N` is declared twice"},
        {with("entityTypes", twice("A", Object{})), "entity type `N::A` is declared twice"},
        {with("actions", twice("a", Object{})), "action `N::Action::\"a\"` is declared twice"},
        {with("commonTypes", twice("T", Object{{"type", "Long"}})), "common type `N::T` is declared twice"},
        {with("entityTypes",
              Object{{"A", Object{{"shape", Object{{"type", "Record"},
                                                   {"attributes", twice("x", Object{{"type", "Long"}})}}}}}}),
         "attribute `x` is declared twice"},
    };
    for (const auto& [json, message_part] : cases) {
        auto result = cedar::schema_from_json(json);
        ASSERT_FALSE(result.has_value()) << message_part;
        EXPECT_NE(result.error().find(message_part), std::string::npos) << result.error();
    }
}

// A value nested `levels` deep: Set of Set of ... of Long.
hm::json::Value nested_sets(int levels) {
    hm::json::Value type = Object{{"type", "Long"}};
    for (int i = 0; i < levels; ++i) {
        // Members are set one by one: an initializer list would copy the
        // nested value at every level.
        Object set;
        set.set("type", "Set");
        set.set("element", std::move(type));
        type = std::move(set);
    }
    return type;
}

hm::json::Value schema_with_attribute(hm::json::Value type) {
    Object attributes;
    attributes.set("x", std::move(type));
    Object shape{{"type", "Record"}};
    shape.set("attributes", std::move(attributes));
    Object entity_type;
    entity_type.set("shape", std::move(shape));
    Object entity_types;
    entity_types.set("A", std::move(entity_type));
    Object ns{{"actions", Object{}}};
    ns.set("entityTypes", std::move(entity_types));
    Object root;
    root.set("", std::move(ns));
    return root;
}

TEST(SchemaJson, NestingIsBoundedWithoutExhaustingTheStack) {
    auto shallow = cedar::schema_from_json(schema_with_attribute(nested_sets(60)));
    EXPECT_TRUE(shallow.has_value()) << shallow.error();

    auto deep = cedar::schema_from_json(schema_with_attribute(nested_sets(1000)));
    ASSERT_FALSE(deep.has_value());
    EXPECT_NE(deep.error().find("nest more than"), std::string::npos) << deep.error();

}

TEST(SchemaJson, CommonTypeChainsCountAsNesting) {
    Object common;
    for (int i = 0; i < 5000; ++i) common.set("T" + std::to_string(i), Object{{"type", "T" + std::to_string(i + 1)}});
    common.set("T5000", Object{{"type", "Long"}});
    auto chain = cedar::schema_from_json(
        Object{{"", Object{{"commonTypes", std::move(common)}, {"entityTypes", Object{}}, {"actions", Object{}}}}});
    ASSERT_FALSE(chain.has_value());
    EXPECT_NE(chain.error().find("nest more than"), std::string::npos) << chain.error();

}

TEST(SchemaJson, LongChainsOfActionGroupsAreAccepted) {
    Object actions;
    for (int i = 0; i < 500; ++i)
        actions.set("a" + std::to_string(i), Object{{"memberOf", Array{Object{{"id", "a" + std::to_string(i + 1)}}}}});
    actions.set("a500", Object{});
    auto groups = cedar::schema_from_json(Object{{"", Object{{"entityTypes", Object{}}, {"actions", std::move(actions)}}}});
    ASSERT_TRUE(groups.has_value()) << groups.error();
    EXPECT_EQ(groups->find_action({cedar::EntityType::from_checked("Action"), "a0"})->ancestors.size(), 500u);
}

TEST(SchemaJson, CommonTypesUsedTwiceAreNotCopied) {
    // T40 holds 2^40 paths to Long; converting it must not walk them.
    Object common;
    common.set("T0", Object{{"type", "Long"}});
    for (int i = 1; i <= 40; ++i) {
        std::string inner = "T" + std::to_string(i - 1);
        common.set("T" + std::to_string(i),
                   Object{{"type", "Record"}, {"attributes", Object{{"a", Object{{"type", inner}}}, {"b", Object{{"type", inner}}}}}});
    }
    auto schema = cedar::schema_from_json(Object{{"", Object{{"commonTypes", std::move(common)},
                                                             {"entityTypes", Object{{"E", Object{{"shape", Object{{"type", "T40"}}}}}}},
                                                             {"actions", Object{}}}}});
    ASSERT_TRUE(schema.has_value()) << schema.error();
    const auto& shape = schema->type(schema->find_entity_type("E")->shape);
    ASSERT_EQ(shape.attributes.size(), 2u);
    EXPECT_EQ(shape.attributes[0].type, shape.attributes[1].type);
}

TEST(SchemaJson, AcceptsEveryDocumentedForm) {
    const char* accepted[] = {
        R"({})",
        R"({"": {"entityTypes": {}, "actions": {}}})",
        R"({"N": {"entityTypes": {}, "actions": {}, "annotations": {"doc": "x", "empty": null}}})",
        R"({"": {"entityTypes": {"C": {"enum": ["a", "b", "a"], "annotations": {"doc": "x"}}}, "actions": {}}})",
        R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {}, "additionalAttributes": false}}}, "actions": {}}})",
        R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {
              "a": {"type": "Bool"}, "b": {"type": "__cedar::String"}, "c": {"type": "ipaddr"},
              "d": {"type": "EntityOrCommon", "name": "Long"}, "e": {"type": "EntityOrCommon", "name": "__cedar::decimal"},
              "f": {"type": "EntityOrCommon", "name": "A"}, "g": {"type": "Extension", "name": "datetime"},
              "h": {"type": "Extension", "name": "duration"},
              "i": {"type": "Long", "required": true, "annotations": {"doc": "x"}}}}}}, "actions": {}}})",
        R"({"": {"commonTypes": {"A": {"type": "Long", "annotations": {"doc": "x"}}}, "entityTypes": {"A": {}}, "actions": {}}})",
        R"({"": {"entityTypes": {}, "actions": {"a": {"appliesTo": null, "memberOf": null}}}})",
        R"({"": {"entityTypes": {"A": {"memberOfTypes": ["A", "A"]}}, "actions": {"a": {}, "b": {"memberOf": [{"id": "a"}, {"id": "a"}]}}}})",
        R"({"Action": {"entityTypes": {"A": {}}, "actions": {}}})",
        R"({"": {"entityTypes": {"String": {}, "Long": {}, "ipaddr": {}}, "actions": {}}})",
        R"({"": {"commonTypes": {"ipaddr": {"type": "Long"}, "EntityOrCommon": {"type": "Long"}}, "entityTypes": {}, "actions": {}}})",
        R"({"": {"entityTypes": {}, "actions": {"x \"y\" \\ z": {}}}})",
    };
    for (const char* text : accepted) {
        auto result = cedar::schema_from_json_text(text);
        EXPECT_TRUE(result.has_value()) << text << "\n" << result.error();
    }
}

cedar::TypeKind attribute_kind(const cedar::Schema& schema, std::string_view entity_type, std::string_view attribute) {
    const auto* decl = schema.find_entity_type(entity_type);
    if (!decl) {
        ADD_FAILURE() << "no entity type " << entity_type;
        return cedar::TypeKind::Bool;
    }
    for (const auto& a : schema.type(decl->shape).attributes)
        if (a.name == attribute) return schema.type(a.type).kind;
    ADD_FAILURE() << "no attribute " << attribute;
    return cedar::TypeKind::Bool;
}

TEST(SchemaJson, ResolvesNamesInTheNamespaceThenTheEmptyOne) {
    auto schema = schema_of(R"({
        "": {"entityTypes": {"Root": {}}, "actions": {"top": {}},
             "commonTypes": {"Shared": {"type": "String"}}},
        "N": {
            "commonTypes": {"X": {"type": "Long"}, "ipaddr": {"type": "Boolean"}},
            "entityTypes": {
                "X": {},
                "String": {},
                "Local": {},
                "A": {
                    "memberOfTypes": ["Root", "Local", "N::Local"],
                    "shape": {"type": "Record", "attributes": {
                        "common_first": {"type": "EntityOrCommon", "name": "X"},
                        "entity_before_builtin": {"type": "EntityOrCommon", "name": "String"},
                        "keyword_is_builtin": {"type": "String"},
                        "common_before_extension": {"type": "ipaddr"},
                        "builtin_by_prefix": {"type": "__cedar::ipaddr"},
                        "from_empty_namespace": {"type": "Shared"},
                        "entity": {"type": "Entity", "name": "X"}
                    }}
                }
            },
            "actions": {"local": {}, "b": {"memberOf": [{"id": "local", "type": "Action"}, {"id": "top", "type": "Action"}, {"id": "top"}]}}
        }
    })");
    using cedar::TypeKind;
    EXPECT_EQ(attribute_kind(schema, "N::A", "common_first"), TypeKind::Long);
    EXPECT_EQ(attribute_kind(schema, "N::A", "entity_before_builtin"), TypeKind::Entity);
    EXPECT_EQ(attribute_kind(schema, "N::A", "keyword_is_builtin"), TypeKind::String);
    EXPECT_EQ(attribute_kind(schema, "N::A", "common_before_extension"), TypeKind::Bool);
    EXPECT_EQ(attribute_kind(schema, "N::A", "builtin_by_prefix"), TypeKind::Extension);
    EXPECT_EQ(attribute_kind(schema, "N::A", "from_empty_namespace"), TypeKind::String);
    EXPECT_EQ(attribute_kind(schema, "N::A", "entity"), TypeKind::Entity);

    const auto* a = schema.find_entity_type("N::A");
    ASSERT_NE(a, nullptr);
    std::vector<std::string> parents;
    for (auto index : a->member_of_types) parents.push_back(schema.entity_type(index).name.str());
    std::sort(parents.begin(), parents.end());
    EXPECT_EQ(parents, (std::vector<std::string>{"N::Local", "Root"}));

    const auto* b = schema.find_action({cedar::EntityType::from_checked("N::Action"), "b"});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->member_of.size(), 3u);
    EXPECT_EQ(b->member_of[0].to_string(), "N::Action::\"local\"");
    EXPECT_EQ(b->member_of[1].to_string(), "Action::\"top\"");
    EXPECT_EQ(b->member_of[2].to_string(), "Action::\"top\"");
    EXPECT_EQ(schema.find_entity_type("X"), nullptr);
}

TEST(SchemaJson, EntityTypesOfTheEmptyNamespaceHideBuiltInNames) {
    struct Case {
        const char* label;
        const char* schema;
        std::optional<cedar::TypeKind> kind;  // of N::E's attribute x; none when refused
    };
    using cedar::TypeKind;
    const Case cases[] = {
        {"type name of an entity type of the empty namespace",
         R"({"": {"entityTypes": {"ipaddr": {}}, "actions": {}}, "N": {"entityTypes": {"E": {"shape": {"type": "Record", "attributes": {"x": {"type": "ipaddr"}}}}}, "actions": {}}})",
         std::nullopt},
        {"type name of an entity type of the same namespace",
         R"({"N": {"entityTypes": {"ipaddr": {}, "E": {"shape": {"type": "Record", "attributes": {"x": {"type": "ipaddr"}}}}}, "actions": {}}})",
         TypeKind::Extension},
        {"entity or common name of an entity type of the same namespace",
         R"({"N": {"entityTypes": {"Bool": {}, "E": {"shape": {"type": "Record", "attributes": {"x": {"type": "EntityOrCommon", "name": "Bool"}}}}}, "actions": {}}})",
         TypeKind::Entity},
        {"built-in name by its prefix",
         R"({"": {"entityTypes": {"ipaddr": {}}, "actions": {}}, "N": {"entityTypes": {"E": {"shape": {"type": "Record", "attributes": {"x": {"type": "__cedar::ipaddr"}}}}}, "actions": {}}})",
         TypeKind::Extension},
    };
    for (const auto& c : cases) {
        auto schema = cedar::schema_from_json_text(c.schema);
        if (!c.kind) {
            ASSERT_FALSE(schema.has_value()) << c.label;
            EXPECT_NE(schema.error().find("failed to resolve type `ipaddr`"), std::string::npos) << schema.error();
            continue;
        }
        ASSERT_TRUE(schema.has_value()) << c.label << ": " << schema.error();
        EXPECT_EQ(attribute_kind(*schema, "N::E", "x"), *c.kind) << c.label;
    }
}

TEST(SchemaJson, AttributesAreRequiredUnlessSaidOtherwise) {
    auto schema = schema_of(R"({"": {"entityTypes": {"A": {"shape": {"type": "Record", "attributes": {
        "implicit": {"type": "Long"}, "explicit": {"type": "Long", "required": true},
        "optional": {"type": "Long", "required": false}}}}}, "actions": {}}})");
    const auto& attributes = schema.type(schema.find_entity_type("A")->shape).attributes;
    ASSERT_EQ(attributes.size(), 3u);
    // Sorted by name.
    EXPECT_EQ(attributes[0].name, "explicit");
    EXPECT_TRUE(attributes[0].required);
    EXPECT_EQ(attributes[1].name, "implicit");
    EXPECT_TRUE(attributes[1].required);
    EXPECT_EQ(attributes[2].name, "optional");
    EXPECT_FALSE(attributes[2].required);
}

TEST(SchemaJson, ActionGroupsAreClosedTransitively) {
    auto schema = schema_of(R"({"": {"entityTypes": {}, "actions": {
        "c": {"memberOf": [{"id": "b"}]}, "b": {"memberOf": [{"id": "a"}]}, "a": {}, "d": {"memberOf": [{"id": "a"}, {"id": "c"}]}}}})");
    auto ancestors = [&](const char* id) {
        std::vector<std::string> out;
        for (const auto& uid : schema.find_action({cedar::EntityType::from_checked("Action"), id})->ancestors)
            out.push_back(uid.id);
        return out;
    };
    EXPECT_EQ(ancestors("a"), std::vector<std::string>{});
    EXPECT_EQ(ancestors("c"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ancestors("d"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SchemaJson, TextThatIsNotJsonIsRefused) {
    auto result = cedar::schema_from_json_text("{\"\": ");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().rfind("invalid JSON: ", 0), 0u) << result.error();
}

}  // namespace
