/*
 * Tests entity_attributes, which builds an ordered list of name and value pairs for an entity from
 * its type name, its id and a JSON source. Each test compares whole lists, so both the pairs that
 * appear and their order are checked. Agent and Tool fall back to defaults when the source lacks a
 * field or gives it in another JSON kind, and Connect takes its host and port from the id. Other
 * type names keep only the source fields that the cases show.
 */
#include "core/policy/entity_attributes.hpp"

#include <gtest/gtest.h>

namespace hm::policy {
namespace {

using Texts = std::vector<std::string>;

// Short name for entity_attributes, so the expectations fit on one line.
EntityAttributes attrs(std::string_view type, std::string_view id, const json::Value& source) {
    return entity_attributes(type, id, source);
}

// Both a null source and an array source count as having no fields, so the name comes from the id
// and every other field takes its default.
TEST(EntityAttributes, AgentDefaults) {
    const EntityAttributes expected{{"name", std::string("a1")},
                                    {"trust_level", std::int64_t{1}},
                                    {"authority_class", std::string("Constrained")},
                                    {"capabilities", Texts{}},
                                    {"allowed_tools", Texts{}}};
    EXPECT_EQ(attrs("Agent", "a1", json::Value()), expected);
    EXPECT_EQ(attrs("Agent", "a1", json::Array{1}), expected);
}

TEST(EntityAttributes, ValuesOfAnotherKindCountAsAbsent) {
    // 2.5 is not an integer and "true" is a string, so risk_level and requires_approval keep their
    // defaults of 1 and false.
    const json::Value tool = json::Object{{"risk_level", 2.5}, {"requires_approval", "true"}};
    EXPECT_EQ(attrs("Tool", "t", tool),
              (EntityAttributes{{"name", std::string("t")}, {"risk_level", std::int64_t{1}}, {"requires_approval", false}}));

    const json::Value agent = json::Object{{"trust_level", -3},
                                           {"capabilities", json::Array{"read", 7, "write", "read"}},
                                           {"authority_class", 5},
                                           {"allowed_tools", "read"},
                                           {"max_tokens", 9223372036854775807LL}};
    const EntityAttributes a = attrs("Agent", "a", agent);
    EXPECT_EQ(a[1], (std::pair<std::string, AttributeValue>{"trust_level", std::int64_t{-3}}));
    EXPECT_EQ(a[2], (std::pair<std::string, AttributeValue>{"authority_class", std::string("Constrained")}));
    EXPECT_EQ(a[3], (std::pair<std::string, AttributeValue>{"max_tokens", std::int64_t{9223372036854775807LL}}));
    // Only the string elements survive: the 7 is dropped, the repeated "read" is kept, and
    // max_tokens sits before capabilities in the list.
    EXPECT_EQ(a[4], (std::pair<std::string, AttributeValue>{"capabilities", Texts{"read", "write", "read"}}));
    EXPECT_EQ(a[5], (std::pair<std::string, AttributeValue>{"allowed_tools", Texts{}}));

    // 2^63 does not fit in int64, so trust_level falls back to its default of 1 instead of
    // wrapping.
    const json::Value too_big = json::Object{{"trust_level", 9223372036854775808ULL}};
    EXPECT_EQ(attrs("Agent", "a", too_big)[1], (std::pair<std::string, AttributeValue>{"trust_level", std::int64_t{1}}));
}

// The type name must match exactly: a lower-case "agent" or a namespaced "Ns::Agent" gets none of
// the Agent fields, and only tenant_id is kept.
TEST(EntityAttributes, BranchesByExactTypeName) {
    const json::Value source = json::Object{{"tenant_id", "t1"}, {"name", "n"}, {"email", "e"}};
    EXPECT_EQ(attrs("Bot", "b", json::Object{}), (EntityAttributes{{"name", std::string("b")}}));
    EXPECT_EQ(attrs("User", "u", source),
              (EntityAttributes{{"email", std::string("e")}, {"tenant_id", std::string("t1")}}));
    EXPECT_EQ(attrs("agent", "a", source), (EntityAttributes{{"tenant_id", std::string("t1")}}));
    EXPECT_EQ(attrs("Ns::Agent", "a", source), (EntityAttributes{{"tenant_id", std::string("t1")}}));
    EXPECT_EQ(attrs("Service", "s", source),
              (EntityAttributes{{"name", std::string("n")}, {"tenant_id", std::string("t1")}}));
}

// The host is the text before the last colon, so "fd00::1" splits into "fd00:" and port 1. The
// port accepts a sign and digits that fit int64, INT64_MIN included; any other text gives 0. With
// no colon at all, the host is "unknown" and the port is 0.
TEST(EntityAttributes, ConnectTargetFromTheId) {
    struct Case {
        const char* id;
        const char* host;
        std::int64_t port;
    };
    const Case cases[] = {
        {"db-primary:5432", "db-primary", 5432}, {"db-primary", "unknown", 0}, {"db-primary:", "db-primary", 0},
        {":5432", "", 5432},                     {"db:+80", "db", 80},         {"db:-1", "db", -1},
        {"db: 80", "db", 0},                     {"db:80x", "db", 0},          {"db:9223372036854775808", "db", 0},
        {"db:-9223372036854775808", "db", INT64_MIN}, {"[fd00::1]:8443", "[fd00::1]", 8443}, {"fd00::1", "fd00:", 1},
    };
    for (const Case& c : cases) {
        const EntityAttributes a = attrs("Connect", c.id, json::Value());
        ASSERT_EQ(a.size(), 2u) << c.id;
        EXPECT_EQ(a[0].second, AttributeValue(std::string(c.host))) << c.id;
        EXPECT_EQ(a[1].second, AttributeValue(c.port)) << c.id;
    }
    // connect_host from the source replaces the host, while the floating-point connect_port leaves
    // the port 1 taken from the id. tenant_id is not added for Connect.
    const json::Value given = json::Object{{"connect_port", 8080.0}, {"connect_host", "h"}, {"tenant_id", "t"}};
    EXPECT_EQ(attrs("Connect", "x:1", given),
              (EntityAttributes{{"host", std::string("h")}, {"port", std::int64_t{1}}}));
}

}  // namespace
}  // namespace hm::policy
