/*
 * Exercises the Cedar policy parser through cedar::parse_policy and cedar::PolicySet::parse. Lists
 * of accepted policy texts and expression texts must parse. Rejected texts must fail with a
 * message containing a given phrase, and the error must carry a 1-based line and column. Very deep
 * nesting must fail without crashing. Policies get generated ids and their annotations can be read
 * back, and PolicySet::add refuses a second policy with an id already in the set. Expression cases
 * go through wrap, so they always sit inside the condition of an otherwise unconstrained permit.
 */
#include <gtest/gtest.h>

#include <string>

#include "cedar/parser.hpp"
#include "cedar/policy_set.hpp"

namespace {

// Builds a complete policy whose only condition is the given expression. For a wrapped text, an
// error column includes the 43 characters of the prefix before the expression.
std::string wrap(const std::string& condition) {
    return "permit(principal, action, resource) when { " + condition + " };";
}

// Covers the scope forms (==, in, is, is ... in, action lists), trailing commas, reserved words as
// annotation keys, chained when and unless clauses, and comments ending at a newline or a carriage
// return.
TEST(CedarParser, AcceptsEveryPolicyForm) {
    const char* accepted[] = {
        "permit(principal, action, resource);",
        "forbid(principal, action, resource);",
        "permit(principal == User::\"a\", action == Action::\"v\", resource == Photo::\"p\");",
        "permit(principal in Group::\"g\", action in Action::\"all\", resource in Album::\"x\");",
        "permit(principal is User, action, resource is Photo);",
        "permit(principal is NS::User in NS::Group::\"g\", action, resource is A::B in A::C::\"c\");",
        "permit(principal, action in [Action::\"a\", NS::Action::\"b\",], resource);",
        "permit(principal, action in [], resource);",
        "permit(principal, action, resource,);",
        "@id(\"x\") @advice @if(\"reserved words are fine as annotation keys\") permit(principal, action, resource);",
        "permit(principal, action, resource) when { true } unless { false } when { 1 < 2 };",
        "permit(principal, action, resource) // comment\n when { true }; // trailing",
        "// a comment ends at a carriage return too\rpermit(principal, action, resource);",
        "permit(principal,\u00a0action,\u2028resource\u3000)\v;",  // any Unicode white space separates
    };
    for (const char* text : accepted) {
        auto p = cedar::parse_policy(text);
        // The error text is built only when parsing failed, because error() must not be read from
        // a successful result.
        EXPECT_TRUE(p.has_value()) << text << ": " << (p ? "" : p.error().to_string());
    }
}

// These sit next to the rejected cases below. Four `!` or four `-` pass but five fail.
// -9223372036854775808 passes while 9223372036854775808 alone is too large, so the sign is read
// together with the literal. Keywords such as principal and permit are accepted as a type name or
// as an attribute name after a dot.
TEST(CedarParser, AcceptsEveryExpressionForm) {
    const char* accepted[] = {
        "if context.a then 1 else 2",
        "a::b::C::\"id\" == principal",
        "principal::\"x\" == principal",  // `principal` names a type here
        "context has a && context has \"b c\" && context has a.b.c",
        "context.a.b[\"c d\"].e",
        "\"x\" like \"*a\\*b*\"",
        "principal is User in Group::\"g\"",
        "!!!!true",
        "----1 == 1",
        "-9223372036854775808 == context.x",
        "9223372036854775807 == context.x",
        "[1, [2], {a: 1, \"b\": [true]},].contains(1)",
        "{} == {}",
        "ip(\"10.0.0.1\").isInRange(ip(\"10.0.0.0/8\"))",
        "decimal(\"1.5\").lessThan(decimal(\"2.5\"))",
        "datetime(\"2024-01-01\").offset(duration(\"1h\")) > datetime(\"2024-01-01\")",
        "principal.hasTag(\"t\") && principal.getTag(\"t\") == 1",
        "[].isEmpty() && [1].containsAll([1]) && [1].containsAny([])",
        "\"\\u{1F600}\\x41\\n\\r\\t\\0\\'\\\"\\\\\" == \"\"",
        "context.principal == context.permit",
    };
    for (const char* text : accepted) {
        auto p = cedar::parse_policy(wrap(text));
        EXPECT_TRUE(p.has_value()) << text << ": " << (p ? "" : p.error().to_string());
    }
}

// Matching is by substring of message, so each message_part only needs to be a distinctive
// fragment of the parser's wording.
TEST(CedarParser, RejectsWithAMessage) {
    struct Case {
        std::string text;
        std::string message_part;
    };
    const Case rejected[] = {
        {"permit(principal, action, resource)", "expected `;`"},
        {"allow(principal, action, resource);", "expected `permit` or `forbid`"},
        {"permit(action, principal, resource);", "expected `principal`"},
        {"permit(principal == ?principal, action, resource);", "template slot"},
        {"permit(principal, action, resource in ?resource);", "template slot"},
        {"permit(principal in [User::\"a\"], action, resource);", "set of entity uids"},
        {"permit(principal, action is Action, resource);", "`is` cannot appear in the action scope"},
        {"permit(principal, action == User::\"a\", resource);", "type `Action`"},
        {"permit(principal, action, resource) when { };", "cannot be empty"},
        {"@a @a permit(principal, action, resource);", "duplicate annotation"},
        {wrap("principal == ?principal"), "template slot"},
        {wrap("1 < 2 < 3"), "multiple relational operators"},
        {wrap("!!!!!true"), "too many occurrences of `!`"},
        {wrap("-----1 == 1"), "too many occurrences of `-`"},
        {wrap("!-1 == 1"), "unexpected token `-`"},
        {wrap("9223372036854775808 == 1"), "too large"},
        {wrap("-(9223372036854775808) == 1"), "too large"},
        {wrap("5 / 2 == 2"), "division"},
        {wrap("5 % 2 == 2"), "remainder"},
        {wrap("foo(1)"), "`foo` is not a valid function"},
        {wrap("isIpv4(ip(\"1.2.3.4\"))"), "is a method, not a function"},
        {wrap("\"1.0\".decimal()"), "is a function, not a method"},
        {wrap("context.foo()"), "`foo` is not a valid method"},
        {wrap("[].contains(1, 2)"), "requires exactly 1 argument, but got 2 arguments"},
        {wrap("[].isEmpty(1)"), "requires exactly 0 arguments"},
        {wrap("context has if"), "reserved"},
        {wrap("context has a.in"), "reserved"},
        {wrap("{if: 1} == {}"), "reserved"},
        {wrap("{a: 1, a: 2} == {}"), "duplicate key `a`"},
        {wrap("principal is __cedar::X"), "__cedar"},
        {wrap("principal is User::\"x\""), "entity type name"},
        {wrap("context has \"a\".b"), "invalid RHS"},
        {wrap("foo"), "invalid variable: foo"},
        {wrap("\"\\a\" == \"\""), "not a valid escape"},
        {wrap("\"\\x80\" == \"\""), "not a valid escape"},
        {wrap("\"\\u{D800}\" == \"\""), "not a valid escape"},
        {wrap("\"\\u{110000}\" == \"\""), "not a valid escape"},
        {wrap("\"\\*\" == \"*\""), "not a valid escape"},
        {wrap("\"unterminated"), "unterminated string"},
        {wrap("\"a\rb\" == \"\""), "carriage return"},
        {wrap("context[a]"), "string literal"},
        {wrap("1 + if true then 1 else 2 == 2"), "unexpected token"},
        {wrap("\"a\" like \"a\" like \"b\""), "unexpected token `like`"},
        {"permit(principal, action, resource) when { \"\xff\" };", "UTF-8"},
        {"permit(principal,\u200baction, resource);", "unexpected character"},  // zero width, not white space
        {"permit(principal, action, resource); permit(principal, action, resource);", "exactly one policy"},
    };
    for (const auto& c : rejected) {
        auto p = cedar::parse_policy(c.text);
        // ASSERT stops this test at the first text that unexpectedly parses, so error() is never
        // read from a success.
        ASSERT_FALSE(p.has_value()) << c.text;
        EXPECT_NE(p.error().message.find(c.message_part), std::string::npos)
            << c.text << "\n  got: " << p.error().message;
    }
}

TEST(CedarParser, ErrorsCarryTheOffendingPosition) {
    auto p = cedar::parse_policy("permit(principal, action, resource)\nwhen { 1 < 2 < 3 };");
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().line, 2u);
    EXPECT_EQ(p.error().column, 14u);
    EXPECT_NE(p.error().to_string().find("line 2, column 14"), std::string::npos);
}

// The 3000 generated keys k0 to k2999 already include k7, so in the tail k7 at offset 6 is the
// first repeat, ahead of b, which repeats later.
TEST(CedarParser, TheFirstRepeatedKeyOrAnnotationIsReportedWhereItRepeats) {
    // Many distinct keys before the repeats: the first repeat is reported, at the repeated key or at the
    // end of the repeated annotation.
    std::string keys, annotations;
    for (int i = 0; i < 3000; ++i) {
        keys += "k" + std::to_string(i) + ": " + std::to_string(i) + ", ";
        annotations += "@k" + std::to_string(i) + " ";
    }
    struct Case {
        std::string text;
        std::string message;
        std::size_t column;
    };
    const std::string record_head = "permit(principal, action, resource) when { {";
    const std::string record_tail = "b: 1, k7: 2, a: 3, b: 4, k7: 5} == {} };";
    // In the first case the column is head size + keys size + 7, because "b: 1, " is six
    // characters. In the second case the quoted "x" and the bare x count as the same key, and x
    // starts at 0-based offset 52, which is column 53. For annotations, "@b @k9(\"v\")" is 11
    // characters, so the column lands on the closing parenthesis. In the last case @a("1") repeats
    // with an identical value and is still a duplicate, reported at column 18.
    const Case cases[] = {
        {record_head + keys + record_tail, "duplicate key `k7` in record literal",
         record_head.size() + keys.size() + 7},
        {"permit(principal, action, resource) when { {\"x\": 1, x: 2} };", "duplicate key `x` in record literal", 53},
        {annotations + "@b @k9(\"v\") @b permit(principal, action, resource);", "duplicate annotation: @k9",
         annotations.size() + 11},
        {"@a(\"1\") @c @a(\"1\") permit(principal, action, resource);", "duplicate annotation: @a", 18},
    };
    for (const auto& c : cases) {
        auto p = cedar::parse_policy(c.text);
        ASSERT_FALSE(p.has_value()) << c.message;
        EXPECT_EQ(p.error().message, c.message);
        EXPECT_EQ(p.error().line, 1u) << c.message;
        EXPECT_EQ(p.error().column, c.column) << c.message;
    }
    // Both long prefixes parse when the repeated tail is absent, so the failures above come from
    // the repeats and not from the size of the input.
    EXPECT_TRUE(cedar::parse_policy(record_head + keys + "a: 1} == {} };").has_value());
    EXPECT_TRUE(cedar::parse_policy(annotations + "permit(principal, action, resource);").has_value());
}

// Each input nests 100000 brackets, or 50000 `!(` pairs, and the test only requires a failed
// parse, not a particular message.
TEST(CedarParser, DeepNestingIsAParseErrorNotACrash) {
    for (const char* open_close : {"()", "[]"}) {
        std::string deep(100000, open_close[0]);
        deep += "1";
        deep += std::string(100000, open_close[1]);
        EXPECT_FALSE(cedar::parse_policy(wrap(deep)).has_value()) << open_close;
    }
    std::string nots;
    for (int i = 0; i < 50000; ++i) nots += "!(";
    EXPECT_FALSE(cedar::parse_policy(wrap(nots + "true" + std::string(50000, ')'))).has_value());
    // Long flat chains build tall trees without recursing in the parser.
    std::string sum = "1";
    for (int i = 0; i < 5000; ++i) sum += " + 1";
    // 5000 additions and 5000 attribute accesses must also be rejected, while a conjunction of the
    // same length must parse.
    EXPECT_FALSE(cedar::parse_policy(wrap(sum + " == 1")).has_value());
    std::string access = "context";
    for (int i = 0; i < 5000; ++i) access += ".a";
    EXPECT_FALSE(cedar::parse_policy(wrap(access)).has_value());
    // Long && and || chains stay flat and are fine.
    std::string conj = "true";
    for (int i = 0; i < 5000; ++i) conj += " && true";
    EXPECT_TRUE(cedar::parse_policy(wrap(conj)).has_value());
}

// PolicySet::parse assigns ids policy0, policy1, ... in text order, whatever annotations a policy
// carries.
TEST(CedarParser, PolicyTextGetsSequentialIds) {
    auto set = cedar::PolicySet::parse(
        "permit(principal, action, resource);\n"
        "@name(\"second\") forbid(principal, action, resource);\n"
        "permit(principal, action, resource) when { true };");
    ASSERT_TRUE(set.has_value());
    ASSERT_EQ(set->size(), 3u);
    EXPECT_EQ(set->policies()[0]->id().str(), "policy0");
    EXPECT_EQ(set->policies()[1]->id().str(), "policy1");
    EXPECT_EQ(set->policies()[2]->id().str(), "policy2");
    EXPECT_EQ(set->policies()[1]->effect(), cedar::Effect::Forbid);
    EXPECT_EQ(set->policies()[1]->annotation("name"), "second");
    // Empty text yields a set rather than an error. A stray token after the last policy fails the
    // whole parse.
    EXPECT_TRUE(cedar::PolicySet::parse("").has_value());
    EXPECT_FALSE(cedar::PolicySet::parse("permit(principal, action, resource); oops").has_value());
}

TEST(CedarParser, SinglePolicyIdAndAnnotations) {
    // The second argument of parse_policy becomes the policy id.
    auto p = cedar::parse_policy("@advice(\"ask\") @flag permit(principal, action, resource);", "my-id");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->id().to_string(), "my-id");
    EXPECT_EQ(p->effect(), cedar::Effect::Permit);
    EXPECT_EQ(p->annotation("advice"), "ask");
    // A key written without a value reads back as an empty string, which is distinct from
    // std::nullopt for a key never written.
    EXPECT_EQ(p->annotation("flag"), "");
    EXPECT_EQ(p->annotation("absent"), std::nullopt);
    ASSERT_EQ(p->annotations().size(), 2u);
    // annotations() keeps source order, so index 0 is the first key written.
    EXPECT_EQ(p->annotations()[0].key, "advice");
    auto unnamed = cedar::parse_policy("forbid(principal, action, resource);");
    ASSERT_TRUE(unnamed.has_value());
    // Without an explicit id, a single parsed policy is named policy0.
    EXPECT_EQ(unnamed->id().str(), "policy0");
}

TEST(CedarPolicySet, RefusesADuplicateId) {
    cedar::PolicySet set;
    auto a = cedar::parse_policy("permit(principal, action, resource);", "p");
    auto b = cedar::parse_policy("forbid(principal, action, resource);", "p");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(set.add(*a).has_value());
    // add reports the duplicate as an error string and leaves the set untouched, so the first
    // policy with id p stays and keeps its Permit effect.
    auto dup = set.add(*b);
    ASSERT_FALSE(dup.has_value());
    EXPECT_EQ(dup.error(), "duplicate template or policy id `p`");
    EXPECT_EQ(set.size(), 1u);
    ASSERT_NE(set.find("p"), nullptr);
    EXPECT_EQ(set.find("p")->effect(), cedar::Effect::Permit);
}

}  // namespace
