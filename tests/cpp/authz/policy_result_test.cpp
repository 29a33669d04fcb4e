/*
 * Checks the JSON a policy result writes, using a policy loaded into a Cedar engine with an
 * enforcement-effect annotation and an obligation annotation. Each case sets the applicable,
 * obligation and effect flags and the decision, and compares the exact JSON and the accessors.
 * Effect and obligations are written only when their flag is set and the snapshot holds the
 * policy; a result for an unknown policy keeps only the fallback id.
 */
#include "core/authz/policy_result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/policy/cedar_engine.hpp"

namespace hm::authz {
namespace {

std::string json_of(const PolicyResult& result) {
    std::string out;
    result.write_json(out);
    return out;
}

TEST(PolicyResult, WritesWhatTheRequestMadeOfItsPolicy) {
    const auto engine = policy::CedarEngine::create().value();
    Policy permit;
    permit.id = "p";
    permit.name = "the \"p\"";
    // The obligation is annotated as the string "2" but appears in the JSON as the number 2.
    permit.code = "@enforcement_effect(\"observe\")\n@obligate_max_items(\"2\")\npermit(principal, action, resource);";
    ASSERT_TRUE(engine->add_policy(permit));
    const auto loaded = engine->snapshot().value();

    struct Case {
        bool known, applicable, carries_obligations, carries_effect;
        Decision decision;
        const char* expected;
    };
    const Case cases[] = {
        {true, true, true, true, Decision::Allow,
         R"({"policy_id":"p","policy_name":"the \"p\"","applicable":true,"decision":"Allow","reason":"why","evaluation_time_ms":7,"enforcement_effect":"observe","obligations":{"max_items":2}})"},
        {true, false, false, true, Decision::Deny,
         R"({"policy_id":"p","policy_name":"the \"p\"","applicable":false,"decision":"Deny","reason":"why","evaluation_time_ms":7,"enforcement_effect":"observe"})"},
        {true, false, true, false, Decision::Allow,
         R"({"policy_id":"p","policy_name":"the \"p\"","applicable":false,"decision":"Allow","reason":"why","evaluation_time_ms":7,"obligations":{"max_items":2}})"},
        // A policy the snapshot does not hold has neither name, effect nor obligations.
        {false, true, true, true, Decision::Deny,
         R"({"policy_id":"gone\n","applicable":true,"decision":"Deny","reason":"why","evaluation_time_ms":7})"},
    };
    for (const Case& c : cases) {
        // A null policy pointer makes the result use the fallback id "gone\n", which the JSON
        // escapes as \n and which carries no policy_name.
        PolicyResult result = PolicyResult::of(c.known ? loaded->find("p") : nullptr, "gone\n");
        result.applicable = c.applicable;
        result.carries_obligations = c.carries_obligations;
        result.carries_effect = c.carries_effect;
        result.decision = c.decision;
        result.reason = "why";
        result.evaluation_time_ms = 7;
        EXPECT_EQ(json_of(result), c.expected);
        EXPECT_EQ(result.policy_id(), c.known ? "p" : "gone\n");
        // The accessors agree with the JSON: obligations and effect exist only for a known policy
        // with the matching flag set.
        EXPECT_EQ(result.obligations() != nullptr, c.known && c.carries_obligations);
        EXPECT_EQ(result.enforcement_effect().has_value(), c.known && c.carries_effect);
    }
}

}  // namespace
}  // namespace hm::authz
