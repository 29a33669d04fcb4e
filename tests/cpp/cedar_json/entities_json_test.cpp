/*
 * Checks the JSON readers for Cedar data. value_from_json and context_from_json turn JSON into
 * cedar::Value and records, and value_to_json turns values back into JSON. entities_from_json
 * reads an array of entity objects into a collection that answers find and is_in. Each reader
 * returns a result holding either the value or an error string, and the refusal tests match only a
 * fragment of that string. The "__entity" and "__extn" members mark escapes for entity references
 * and extension values.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "cedar/json/entities.hpp"
#include "cedar/extension_types.hpp"
#include "cedar/json/value.hpp"

namespace {

using hm::json::Array;
using hm::json::Object;
using J = hm::json::Value;

// The bare {"type", "id"} object serves both inside an "__entity" escape and directly as an entity
// uid or parent.
J uid_json(const char* type, const char* id) { return Object{{"type", type}, {"id", id}}; }

// attrs and parents default to empty, so entity("User", "a") is a complete entry with no
// attributes.
J entity(const char* type, const char* id, Object attrs = {}, Array parents = {}) {
    return Object{{"uid", uid_json(type, id)}, {"attrs", std::move(attrs)}, {"parents", std::move(parents)}};
}

TEST(CedarJsonValue, ConvertsEveryKind) {
    J json = Object{
        {"b", true},
        {"n", -7},
        {"s", "text"},
        {"set", Array{1, 2, 2}},
        {"rec", Object{{"inner", Object{{"x", 1}}}}},
        {"ent", Object{{"__entity", uid_json("NS::User", "alice")}}},
        {"dec", Object{{"__extn", Object{{"fn", "decimal"}, {"arg", "1.50"}}}}},
        {"ip", Object{{"__extn", Object{{"fn", "ip"}, {"arg", "10.0.0.0/8"}}}}},
        {"when", Object{{"__extn", Object{{"fn", "offset"},
                                          {"args", Array{Object{{"__extn", Object{{"fn", "datetime"}, {"arg", "1970-01-01"}}}},
                                                         Object{{"__extn", Object{{"fn", "duration"}, {"arg", "1s"}}}}}}}}}},
        {"looks_like_uid", uid_json("User", "bob")},
        {"max", J(static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))},
    };
    auto ctx = cedar::context_from_json(json);
    ASSERT_TRUE(ctx.has_value()) << ctx.error();
    EXPECT_EQ(*ctx->find("b"), cedar::Value(true));
    EXPECT_EQ(*ctx->find("n"), cedar::Value(-7));
    EXPECT_EQ(*ctx->find("s"), cedar::Value("text"));
    // The JSON array [1, 2, 2] becomes a set of two.
    EXPECT_EQ(ctx->find("set")->as_set().size(), 2u);
    EXPECT_EQ(*ctx->find("rec")->as_record().find("inner")->as_record().find("x"), cedar::Value(1));
    const auto& ent = ctx->find("ent")->as_entity();
    EXPECT_EQ(ent.type.str(), "NS::User");
    EXPECT_EQ(ent.id, "alice");
    ASSERT_NE(cedar::as_decimal(*ctx->find("dec")), nullptr);
    // "1.50" gives 15000 units, so units count ten-thousandths: 1.5 × 10000.
    EXPECT_EQ(cedar::as_decimal(*ctx->find("dec"))->units(), 15000);
    ASSERT_NE(cedar::as_ipaddr(*ctx->find("ip")), nullptr);
    ASSERT_NE(cedar::as_datetime(*ctx->find("when")), nullptr);
    // offset adds the one-second duration to the epoch start, giving 1000 ms.
    EXPECT_EQ(cedar::as_datetime(*ctx->find("when"))->epoch_milliseconds(), 1000);
    // Without a schema an object with "type" and "id" is a plain record.
    EXPECT_TRUE(ctx->find("looks_like_uid")->is_record());
    // INT64_MAX arrives as an unsigned JSON number and is still accepted as a long; one more than
    // that is refused in the next test.
    EXPECT_EQ(ctx->find("max")->as_long(), std::numeric_limits<std::int64_t>::max());
}

TEST(CedarJsonValue, RefusesWhatCedarRefuses) {
    struct Case {
        J json;
        const char* message_part;
    };
    // INT64_MAX + 1 no longer fits a long. A null nested in an array is refused like a top-level
    // one. Type names starting with a digit or a space are invalid. An "__extn" arg must be a
    // string, and "args" must match the function's argument count. The string form of "__expr" is
    // refused outright.
    const Case bad[] = {
        {J(nullptr), "null"},
        {J(1.5), "floating-point"},
        {J(static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()) + 1), "out of range"},
        {Array{1, J(nullptr)}, "null"},
        {Object{{"__entity", uid_json("1bad", "x")}}, "invalid entity type name"},
        {Object{{"__entity", uid_json(" User", "a")}}, "invalid entity type name"},
        {Object{{"__extn", Object{{"fn", "nope"}, {"arg", "1"}}}}, "`nope` does not exist"},
        {Object{{"__extn", Object{{"fn", "ip"}, {"arg", "not an ip"}}}}, "ipaddr"},
        {Object{{"__extn", Object{{"fn", "decimal"}, {"arg", 1}}}}, "expected string"},
        {Object{{"__extn", Object{{"fn", "ip"}, {"args", Array{"1.2.3.4", "1.2.3.4"}}}}}, "wrong number of arguments"},
        {Object{{"__expr", "1 + 1"}}, "no longer supported"},
    };
    for (const auto& c : bad) {
        auto v = cedar::value_from_json(c.json);
        ASSERT_FALSE(v.has_value()) << hm::json::Value(c.json).is_object();
        // Only a fragment of the message is required, so the wording around it may vary.
        EXPECT_NE(v.error().find(c.message_part), std::string::npos) << v.error();
    }
}

// Only an object whose single member is a well-formed escape is one; other
// objects, malformed escapes included, are records.
TEST(CedarJsonValue, MalformedEscapesAreRecords) {
    // Each object names an escape but lacks a member, gives a member the wrong JSON kind, or
    // carries a second member beside the escape key, so each reads as an ordinary record. "__expr"
    // with a number lands here, while the string form is refused in the previous test.
    const J records[] = {
        Object{{"__entity", Object{{"type", "User"}}}},
        Object{{"__entity", "User::\"a\""}},
        Object{{"__entity", uid_json("User", "a")}, {"x", 1}},
        Object{{"__extn", Object{{"fn", "decimal"}}}},
        Object{{"__extn", Object{{"fn", "decimal"}, {"args", "1.0"}}}},
        Object{{"__extn", "ip"}},
        Object{{"__expr", 1}},
    };
    for (const auto& json : records) {
        auto v = cedar::value_from_json(json);
        ASSERT_TRUE(v.has_value()) << v.error();
        EXPECT_TRUE(v->is_record()) << v->to_cedar();
    }
    // Extra members inside a well-formed escape are ignored.
    auto uid = cedar::value_from_json(Object{{"__entity", Object{{"type", "A"}, {"id", "b"}, {"x", 1}}}});
    ASSERT_TRUE(uid.has_value());
    EXPECT_TRUE(uid->is_entity());
    auto ip = cedar::value_from_json(
        Object{{"__extn", Object{{"fn", "ip"}, {"arg", "10.0.0.1"}, {"args", Array{"10.0.0.2"}}}}});
    ASSERT_TRUE(ip.has_value());
    ASSERT_NE(cedar::as_ipaddr(*ip), nullptr);
    EXPECT_EQ(cedar::as_ipaddr(*ip)->to_string(), "10.0.0.1");
}

TEST(CedarJsonValue, ContextMustBeAnObject) {
    // An array, a string, a number and null are each refused as a context.
    for (const J& j : {J(Array{}), J("x"), J(1), J(nullptr)}) {
        auto ctx = cedar::context_from_json(j);
        ASSERT_FALSE(ctx.has_value());
        EXPECT_NE(ctx.error().find("must be a JSON object"), std::string::npos);
    }
    auto nested_float = cedar::context_from_json(Object{{"a", Object{{"b", 0.5}}}});
    ASSERT_FALSE(nested_float.has_value());
    // For a float nested one level down, the error names the outer key `a`.
    EXPECT_NE(nested_float.error().find("`a`"), std::string::npos);
    EXPECT_TRUE(cedar::context_from_json(Object{}).has_value());
    // A well-formed entity escape yields an entity value, not a record, so it cannot be a context.
    auto escaped = cedar::context_from_json(Object{{"__entity", uid_json("A", "b")}});
    ASSERT_FALSE(escaped.has_value());
    EXPECT_NE(escaped.error().find("must be a record"), std::string::npos);
}

TEST(CedarJsonValue, RoundTripsThroughItsJsonForm) {
    J json = Object{{"a", Array{1, "x", Object{{"__entity", uid_json("A", "b")}}}},
                    {"d", Object{{"__extn", Object{{"fn", "decimal"}, {"arg", "-0.25"}}}}},
                    {"t", Object{{"__extn", Object{{"fn", "datetime"}, {"arg", "2024-10-15T11:38:33.123Z"}}}}}};
    auto v = cedar::value_from_json(json);
    ASSERT_TRUE(v.has_value()) << v.error();
    // Going from JSON to value, back to JSON and to a value again must give an equal value,
    // including the decimal and datetime carried in escapes.
    auto back = cedar::value_from_json(cedar::value_to_json(*v));
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, *v);
}

TEST(CedarEntitiesJson, ReadsBothUidFormsParentsAndTags) {
    // Uids appear both bare and wrapped in "__entity", for the entity itself and for its parents.
    // Unknown members such as "ignored" are skipped.
    J json = Array{
        Object{{"uid", uid_json("User", "alice")},
               {"attrs", Object{{"age", 3}}},
               {"parents", Array{uid_json("Group", "g"), Object{{"__entity", uid_json("Group", "h")}}}},
               {"tags", Object{{"t", "v"}}}},
        Object{{"uid", Object{{"__entity", uid_json("Group", "g")}}},
               {"attrs", Object{}},
               {"parents", Array{uid_json("Group", "top")}},
               {"ignored", "members Cedar does not know are skipped"}},
    };
    auto entities = cedar::entities_from_json(json);
    ASSERT_TRUE(entities.has_value()) << entities.error();
    cedar::EntityUid alice{cedar::EntityType::from_checked("User"), "alice"};
    const auto* e = entities->find(alice);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(*e->attrs.find("age"), cedar::Value(3));
    EXPECT_EQ(*e->tags.find("t"), cedar::Value("v"));
    EXPECT_EQ(e->parents.size(), 2u);
    // alice reaches Group::"top" only through the parents listed in Group::"g"'s own entry, so
    // is_in follows ancestors transitively.
    EXPECT_TRUE(entities->is_in(alice, {cedar::EntityType::from_checked("Group"), "top"}));
    // Group::"h" has no entry of its own, yet alice is in it because it is a direct parent.
    EXPECT_TRUE(entities->is_in(alice, {cedar::EntityType::from_checked("Group"), "h"}));
}

TEST(CedarEntitiesJson, RefusesMalformedEntities) {
    struct Case {
        J json;
        const char* message_part;
    };
    // The top level must be an array and each entry needs a uid. A parent given as a plain string
    // or as an "__expr" escape is refused, unlike the two uid forms accepted earlier. A
    // self-parent counts as a cycle. An entity of type NS::Action may not have a Group parent.
    const Case bad[] = {
        {Object{}, "array"},
        {Array{Object{{"attrs", Object{}}}}, "`uid`"},
        {Array{entity("User", "a"), entity("User", "a")}, "duplicate entity"},
        {Array{entity("User", "a", Object{}, Array{"Group::\"g\""})}, "parents"},
        {Array{entity("User", "a", Object{}, Array{Object{{"__expr", "Group::\"g\""}}})}, "parents"},
        {Array{entity("User", "a", Object{{"x", 1.5}})}, "floating-point"},
        {Array{entity("User", "a", Object{{"y", Object{{"__extn", Object{{"fn", "ip"}, {"arg", "bad"}}}}}})}, "ipaddr"},
        {Array{Object{{"uid", uid_json("User", "a")}, {"attrs", Array{}}, {"parents", Array{}}}},
         "`attrs` must be an object"},
        {Array{entity("Us er", "a")}, "invalid entity type name"},
        // Named by its first entity in the order given, in every process.
        {Array{entity("L", "a", Object{}, Array{uid_json("L", "b")}), entity("L", "b", Object{}, Array{uid_json("L", "c")}),
               entity("L", "c", Object{}, Array{uid_json("L", "a")})},
         "cycle containing vertex `L::\"a\"`"},
        {Array{entity("L", "self", Object{}, Array{uid_json("L", "self")})}, "cycle"},
        {Array{entity("NS::Action", "a", Object{}, Array{uid_json("Group", "g")})}, "non-action parent"},
    };
    for (const auto& c : bad) {
        auto e = cedar::entities_from_json(c.json);
        ASSERT_FALSE(e.has_value());
        EXPECT_NE(e.error().find(c.message_part), std::string::npos) << e.error();
    }
}

}  // namespace
