/*
 * Reads the raw JSON that builtin_schema_json returns and pins its layout: one namespace keyed by
 * the empty string holding entityTypes then actions, each entity type holding only a Record shape,
 * and attribute counts by kind. Member order is checked too, since json::Object keeps insertion
 * order.
 */
#include "core/policy/builtin_schema.hpp"

#include <gtest/gtest.h>

namespace hm::policy {
namespace {

TEST(BuiltinSchema, ShapeAndCounts) {
    const json::Value schema = builtin_schema_json();
    ASSERT_EQ(schema.as_object().size(), 1u);
    const json::Member& ns = schema.as_object().members().front();
    EXPECT_EQ(ns.key, "");
    ASSERT_EQ(ns.value.as_object().size(), 2u);
    EXPECT_EQ(ns.value.as_object().members()[0].key, "entityTypes");
    EXPECT_EQ(ns.value.as_object().members()[1].key, "actions");

    const json::Object& types = ns.value.as_object().find("entityTypes")->as_object();
    EXPECT_EQ(types.size(), 24u);
    std::size_t attributes = 0, required = 0, strings = 0, longs = 0, booleans = 0, sets = 0;
    for (const json::Member& type : types) {
        ASSERT_EQ(type.value.as_object().size(), 1u);
        const json::Object& shape = type.value.as_object().find("shape")->as_object();
        EXPECT_EQ(*shape.find("type"), json::Value("Record"));
        for (const json::Member& attr : shape.find("attributes")->as_object()) {
            ++attributes;
            const json::Object& decl = attr.value.as_object();
            const std::string& kind = decl.find("type")->as_string();
            if (decl.find("required")->as_bool()) ++required;
            if (kind == "String") ++strings;
            if (kind == "Long") ++longs;
            if (kind == "Boolean") ++booleans;
            // A Set always holds String elements, with element as its second member; every
            // attribute declaration ends with required.
            if (kind == "Set") {
                ++sets;
                EXPECT_EQ(*decl.find("element"), json::Value(json::Object{{"type", "String"}}));
                EXPECT_EQ(decl.members()[1].key, "element");
            }
            EXPECT_EQ(decl.members().back().key, "required");
        }
    }
    EXPECT_EQ(attributes, 134u);
    EXPECT_EQ(required, 3u);
    // The four kind counts sum to 134, so every attribute is a String, Long, Boolean or Set.
    EXPECT_EQ(strings, 103u);
    EXPECT_EQ(longs, 14u);
    EXPECT_EQ(booleans, 5u);
    EXPECT_EQ(sets, 12u);

    const json::Object& actions = ns.value.as_object().find("actions")->as_object();
    EXPECT_EQ(actions.size(), 26u);
    // tunnel's appliesTo starts with principalTypes and lists only Connect as its resource type.
    const json::Object& tunnel = actions.find("tunnel")->as_object().find("appliesTo")->as_object();
    EXPECT_EQ(tunnel.members()[0].key, "principalTypes");
    EXPECT_EQ(*tunnel.find("resourceTypes"), json::Value(json::Array{"Connect"}));
}

}  // namespace
}  // namespace hm::policy
