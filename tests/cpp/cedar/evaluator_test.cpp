/*
 * Runs Cedar expressions through the parser and Evaluator against one fixed request and entity
 * store, sorting each result into true, false or error. It then checks the authorizer's decision,
 * determining policies and per-policy errors for a small policy set. The helpers build entity ids
 * and records. run parses and evaluates, and it expects a boolean result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cedar/authorizer.hpp"
#include "cedar/evaluator.hpp"
#include "cedar/parser.hpp"

namespace {

using cedar::EntityType;
using cedar::EntityUid;
using cedar::Value;

EntityUid uid(const char* type, const char* id) { return EntityUid{EntityType::from_checked(type), id}; }

cedar::Record record(std::vector<cedar::Field> fields) { return cedar::Record::from(std::move(fields)); }

// alice in eng in all; bob's parent is not in the store.
cedar::Entities sample_entities() {
    std::vector<cedar::Entity> list;
    // alice has nested records for the attribute and has cases, a manager that refers to bob, the
    // parent eng, and one tag, role, that is set to admin.
    list.push_back({uid("User", "alice"),
                    record({{"name", Value("alice")},
                            {"age", Value(30)},
                            {"address", Value(record({{"city", Value("Paris")},
                                                      {"zip", Value(record({{"code", Value("75")}}))}}))},
                            {"manager", Value(uid("User", "bob"))}}),
                    {uid("Group", "eng")},
                    record({{"role", Value("admin")}})});
    // bob's parent is missing from the store, yet the membership cases still expect bob in Group
    // missing to hold through that edge.
    list.push_back({uid("User", "bob"), {}, {uid("Group", "missing")}, {}});
    list.push_back({uid("Group", "eng"), {}, {uid("Group", "all")}, {}});
    list.push_back({uid("Group", "all"), {}, {}, {}});
    // If creation fails, the EXPECT reports it and an empty store comes back, so the remaining
    // checks still run.
    auto e = cedar::Entities::create(std::move(list));
    EXPECT_TRUE(e.has_value());
    return std::move(e).value_or(cedar::Entities{});
}

cedar::Request sample_request() {
    // The context holds an integer, a string, a set of integers, a record two levels deep and a
    // set holding one group. The has, contains and in cases read these.
    return cedar::Request{
        uid("User", "alice"), uid("Action", "view"), uid("Photo", "p"),
        record({{"n", Value(5)},
                {"s", Value("text")},
                {"set", Value(cedar::Set::from({Value(1), Value(2), Value(3)}))},
                {"rec", Value(record({{"x", Value(record({{"y", Value(1)}}))}}))},
                {"groups", Value(cedar::Set::from({Value(uid("Group", "eng"))}))}})};
}

enum class Outcome { True, False, Error };

Outcome run(const std::string& text) {
    // Static, so the store and request are built once and shared by every case.
    static const cedar::Entities entities = sample_entities();
    static const cedar::Request request = sample_request();
    auto expr = cedar::parse_expression(text);
    // A case expecting E still fails the test when its text does not parse, because this EXPECT
    // fails first.
    EXPECT_TRUE(expr.has_value()) << text << ": " << (expr ? "" : expr.error().to_string());
    if (!expr) return Outcome::Error;
    cedar::Evaluator evaluator(request, entities);
    auto v = evaluator.evaluate(*expr);
    // Any failed evaluation counts as Error, whatever its message.
    if (!v) return Outcome::Error;
    EXPECT_TRUE(v->is_bool()) << text << " gave " << v->to_cedar();
    // A non-boolean result has already failed the EXPECT above and is then reported as False.
    return v->is_bool() && v->as_bool() ? Outcome::True : Outcome::False;
}

struct Case {
    const char* expr;
    Outcome expected;
};

void check(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(run(c.expr), c.expected) << c.expr;
}

constexpr auto T = Outcome::True;
constexpr auto F = Outcome::False;
constexpr auto E = Outcome::Error;

TEST(CedarEvaluator, EqualityAcrossTypesIsFalseNotAnError) {
    check({
        {"1 == \"1\"", F},
        {"1 != \"1\"", T},
        {"User::\"a\" == \"User::a\"", F},
        {"[1, 2] == [2, 1, 1]", T},
        {"{a: 1, b: [1]} == {b: [1], a: 1}", T},
        {"{a: 1} == {a: 1, b: 2}", F},
        {"decimal(\"1.0\") == decimal(\"1.0000\")", T},
        {"ip(\"10.0.0.1\") == ip(\"10.0.0.1/32\")", T},
        {"decimal(\"1.0\") == 1", F},
        {"principal == User::\"alice\"", T},
    });
}

TEST(CedarEvaluator, LogicShortCircuitsAndChecksTypes) {
    // The right operand is not evaluated when the left one decides, so its type error never shows.
    // Otherwise both operands, and an if condition, must be booleans.
    check({
        {"false && (1 + \"a\" == 1)", F},
        {"true || (1 + \"a\" == 1)", T},
        {"true && (1 + \"a\" == 1)", E},
        {"true && 1", E},
        {"1 && true", E},
        {"false || 1", E},
        {"!1", E},
        {"if true then true else 1 + \"a\"", T},
        {"if false then 1 + \"a\" else false", F},
        {"if 1 then true else true", E},
    });
}

TEST(CedarEvaluator, ArithmeticOverflowIsAnError) {
    // Integers are 64-bit, with 9223372036854775807 as the largest. Adding 1 to it, negating or
    // subtracting from the smallest, or doubling 2^62 gives an error instead of wrapping. Ordering
    // is accepted on integers, durations and datetimes, but not on strings or decimals.
    check({
        {"9223372036854775807 + 1 == 0", E},
        {"-9223372036854775808 - 1 == 0", E},
        {"-9223372036854775808 * -1 == 0", E},
        {"--9223372036854775808 == 0", E},
        {"-(-9223372036854775807) == 9223372036854775807", T},
        {"4611686018427387904 * 2 == 0", E},
        {"3 * -4 + 2 - -1 == -9", T},
        {"1 + true == 2", E},
        {"1 < 2 && 2 <= 2 && 3 > 2 && 2 >= 2", T},
        {"1 < \"2\"", E},
        {"\"a\" < \"b\"", E},
        {"decimal(\"1.0\") < decimal(\"2.0\")", E},
        {"duration(\"1h\") < duration(\"61m\")", T},
        {"datetime(\"2024-01-02\") > datetime(\"2024-01-01T23:59:59Z\")", T},
        {"duration(\"1h\") < 1", E},
    });
}

TEST(CedarEvaluator, HierarchyMembershipIsReflexiveAndTransitive) {
    // in holds for an entity itself and through chains of parents, such as alice to eng to all. An
    // entity absent from the store is still in itself. With a set on the right, a non-entity
    // element is an error even when an earlier element matches.
    check({
        {"principal in User::\"alice\"", T},
        {"principal in Group::\"eng\"", T},
        {"principal in Group::\"all\"", T},
        {"Group::\"all\" in Group::\"eng\"", F},
        {"User::\"bob\" in Group::\"missing\"", T},
        {"Stranger::\"x\" in Stranger::\"x\"", T},
        {"Stranger::\"x\" in Group::\"all\"", F},
        {"principal in [Group::\"x\", Group::\"all\"]", T},
        {"principal in context.groups", T},
        {"principal in []", F},
        {"principal in [Group::\"all\", 1]", E},
        {"1 in [Group::\"all\"]", E},
        {"principal in 1", E},
        {"principal is User in Group::\"all\"", T},
        {"principal is Group in Group::\"all\"", F},
        {"1 is User", E},
    });
}

TEST(CedarEvaluator, AttributesAndHasOnNestedPaths) {
    // has follows a dotted path and gives false at the first missing step, whereas dot access to a
    // missing attribute is an error. has on a non-record value such as an integer, or on a failed
    // access, is also an error. principal.manager and resource name entities without attributes,
    // so has on them is false.
    check({
        {"principal.name == \"alice\"", T},
        {"principal[\"address\"].zip.code == \"75\"", T},
        {"principal has address.zip.code", T},
        {"principal has address.zip.street", F},
        {"principal has nothing.at.all", F},
        {"context has rec.x.y", T},
        {"context has rec.y", F},
        {"principal.missing == 1", E},
        {"principal.manager.name == \"bob\"", E},
        {"principal.manager has name", F},
        {"resource has anything", F},
        {"resource.anything == 1", E},
        {"context.n has x", E},
        {"context.missing has x", E},
        {"{\"a b\": 1} has \"a b\"", T},
    });
}

TEST(CedarEvaluator, TagsAndSetOperations) {
    // Tags are the fourth part of an entity. hasTag is false when the tag is absent, getTag on an
    // absent tag is an error, and both need an entity and a string key. The set methods need sets,
    // and an empty argument to containsAny gives false.
    check({
        {"principal.hasTag(\"role\")", T},
        {"principal.getTag(\"role\") == \"admin\"", T},
        {"principal.hasTag(\"other\")", F},
        {"principal.getTag(\"other\") == 1", E},
        {"resource.hasTag(\"role\")", F},
        {"resource.getTag(\"role\") == 1", E},
        {"principal.hasTag(1)", E},
        {"context.n.hasTag(\"a\")", E},
        {"context.set.contains(2)", T},
        {"context.set.containsAll([1, 3])", T},
        {"context.set.containsAll([1, 4])", F},
        {"context.set.containsAny([4, 3])", T},
        {"context.set.containsAny([])", F},
        {"[].isEmpty() && ![1].isEmpty()", T},
        {"context.n.contains(1)", E},
        {"context.set.containsAll(1)", E},
        {"context.rec.isEmpty()", E},
    });
}

TEST(CedarEvaluator, LikeMatchesWildcardsAndEscapedStars) {
    // A star matches any run of characters, including none, and a backslash before it makes it
    // literal. A star written as u{2a} is still a wildcard, as is a star after an escaped
    // backslash. The run of a's ends in b, so no split can match the final c. A question mark is
    // literal.
    check({
        {"\"ham and eggs\" like \"ham*\"", T},
        {"\"eggs and ham\" like \"*ham\"", T},
        {"\"ham\" like \"*h*a*m*\"", T},
        {"\"Gotham\" like \"ham*\"", F},
        {"\"a*b\" like \"a\\*b\"", T},
        {"\"axb\" like \"a\\*b\"", F},
        {"\"axb\" like \"a\\u{2a}b\"", T},
        {"\"\\\\after\" like \"\\\\*\"", T},
        {"\"\" like \"*\"", T},
        {"\"\" like \"\"", T},
        {"\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab\" like \"*a*a*a*a*a*a*c\"", F},
        {"\"caf\\u{e9}!\" like \"caf?!\"", F},
        {"\"caf\\u{e9}!\" like \"caf*!\"", T},
        {"1 like \"*\"", E},
    });
}

TEST(CedarEvaluator, ExtensionFunctions) {
    // Extension constructors parse their string argument: a malformed ip, a decimal with five
    // fraction digits, a non-string argument or month 13 are errors. So is a method given the
    // wrong argument count or type. duration -1500ms gives -1 from toSeconds, so the conversion
    // truncates toward zero.
    check({
        {"ip(\"192.168.1.1\").isInRange(ip(\"192.168.0.0/16\"))", T},
        {"ip(\"::1\").isLoopback() && ip(\"::1\").isIpv6()", T},
        {"ip(\"224.0.0.1\").isMulticast()", T},
        {"ip(\"not an ip\").isIpv4()", E},
        {"ip(\"1.2.3.4\").isIpv4(1)", E},
        {"decimal(\"1.23\").lessThan(decimal(\"1.24\"))", T},
        {"decimal(\"-1.0\").greaterThanOrEqual(decimal(\"-1.0\"))", T},
        {"decimal(\"1.23456\") == decimal(\"1.0\")", E},
        {"decimal(1) == decimal(\"1.0\")", E},
        {"decimal(\"1.0\").lessThan(1)", E},
        {"duration(\"1d2h\").toHours() == 26", T},
        {"duration(\"-1500ms\").toSeconds() == -1", T},
        {"datetime(\"2024-10-15T11:38:33Z\").toDate() == datetime(\"2024-10-15\")", T},
        {"datetime(\"2024-10-15T01:00:00Z\").toTime() == duration(\"1h\")", T},
        {"datetime(\"2024-01-01\").offset(duration(\"1d\")) == datetime(\"2024-01-02\")", T},
        {"datetime(\"2024-01-02\").durationSince(datetime(\"2024-01-01\")) == duration(\"24h\")", T},
        {"datetime(\"2024-13-01\") == datetime(\"2024-01-01\")", E},
    });
}

TEST(CedarAuthorizer, DecisionDeterminingPoliciesAndErrors) {
    // Policies parsed without ids are named policy0, policy1 and so on, in text order.
    auto policies = cedar::PolicySet::parse(
        "permit(principal in Group::\"all\", action, resource);\n"        // policy0: satisfied
        "permit(principal, action, resource) when { 1 + \"x\" == 2 };\n"  // policy1: error
        "forbid(principal, action, resource) when { context.n > 10 };\n"  // policy2: not satisfied
        "permit(principal, action == Action::\"view\", resource);\n");    // policy3: satisfied
    ASSERT_TRUE(policies.has_value());
    const auto entities = sample_entities();
    auto request = sample_request();
    // The result is Allow because policies 0 and 3 are satisfied and the forbid is not. The type
    // error in policy1 is reported but does not change the decision.
    auto allow = cedar::authorize(*policies, request, entities);
    EXPECT_EQ(allow.decision, cedar::Decision::Allow);
    ASSERT_EQ(allow.determining.size(), 2u);
    EXPECT_EQ(allow.determining[0].str(), "policy0");
    EXPECT_EQ(allow.determining[1].str(), "policy3");
    ASSERT_EQ(allow.errors.size(), 1u);
    EXPECT_EQ(allow.errors[0].policy.str(), "policy1");
    EXPECT_NE(allow.errors[0].message.find("type error"), std::string::npos);

    auto with_forbid = *policies;
    // context.s is text, which matches te*, so this forbid is satisfied and overrides both
    // permits, leaving only zz determining.
    auto forbid = cedar::parse_policy("forbid(principal, action, resource) when { context.s like \"te*\" };", "zz");
    ASSERT_TRUE(forbid.has_value());
    ASSERT_TRUE(with_forbid.add(*forbid).has_value());
    auto deny = cedar::authorize(with_forbid, request, entities);
    EXPECT_EQ(deny.decision, cedar::Decision::Deny);
    ASSERT_EQ(deny.determining.size(), 1u);
    EXPECT_EQ(deny.determining[0].str(), "zz");

    // Determining policies come back by id, not in the order they were added.
    auto earlier_id = cedar::parse_policy("forbid(principal, action, resource);", "aa");
    ASSERT_TRUE(earlier_id.has_value());
    ASSERT_TRUE(with_forbid.add(*earlier_id).has_value());
    auto both = cedar::authorize(with_forbid, request, entities);
    ASSERT_EQ(both.determining.size(), 2u);
    EXPECT_EQ(both.determining[0].str(), "aa");
    EXPECT_EQ(both.determining[1].str(), "zz");

    // An empty policy set denies, with nothing determining.
    auto nothing = cedar::authorize(cedar::PolicySet(), request, entities);
    EXPECT_EQ(nothing.decision, cedar::Decision::Deny);
    EXPECT_TRUE(nothing.determining.empty());
}

}  // namespace

namespace {

TEST(CedarEvaluator, TallestAcceptedTreesEvaluate) {
    // Staying ten under max_expr_height leaves room for the == and the number on the right. A
    // chain of n ones sums to n.
    const int terms = static_cast<int>(cedar::max_expr_height) - 10;
    std::string sum = "1";
    for (int i = 1; i < terms; ++i) sum += " + 1";
    EXPECT_EQ(run(sum + " == " + std::to_string(terms)), T);
    std::string nested = "1";
    for (int i = 0; i < static_cast<int>(cedar::max_nesting) - 10; ++i) nested = "[" + nested + "]";
    // The outermost set holds a set, not 1, so contains gives false. The case only needs
    // evaluation to finish at this depth.
    EXPECT_EQ(run(nested + ".contains(1)"), F);
}

}  // namespace
