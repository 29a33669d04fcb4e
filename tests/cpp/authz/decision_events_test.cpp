/*
 * Checks the PolicyDecisionMade lineage event that the authorization service publishes when it
 * answers a request. The fixture builds the service from ServiceParts whose publisher is a
 * RecordingPublisher. Each test loads policies, calls authorize, and then reads recorder->events.
 * The cases cover requests refused outright, a full Cedar evaluation, a monitor-mode downgrade to
 * Allow, and a quarantine deny that returns before any policy is evaluated.
 */
#include <gtest/gtest.h>

#include "tests/cpp/authz/service_testing.hpp"

#include "core/authz/authz_service.hpp"
#include "core/lineage/payload_json.hpp"

namespace hm::authz {
namespace {

using testing::RecordingPublisher;

class DecisionEvents : public ::testing::Test {
protected:
    DecisionEvents() {
        // The service is built from parts, so the recorder has to be placed in parts before
        // build_engine runs.
        parts.publisher = recorder;
        service = build_engine(parts).value();
    }

    void load(std::string id, std::string code) {
        // ASSERT_TRUE inside a void helper returns only from this helper, so the calling test
        // keeps running after a failed load.
        ASSERT_TRUE(service->add_policy(testing::named_policy(std::move(id), std::move(code))));
    }

    // The context gives tenant_id as a string and root_execution_id as the number 7. The tests use
    // these to check which context values are copied onto the event.
    static AuthorizationRequest request(std::string principal = R"(User::"u1")") {
        AuthorizationRequest r;
        r.principal = std::move(principal);
        r.action = R"(Action::"read")";
        r.resource = R"(Document::"d")";
        r.context = json::Object{{"tenant_id", "t-1"}, {"root_execution_id", 7}};
        return r;
    }

    const lineage::PolicyDecisionMade& only_decision() {
        EXPECT_EQ(recorder->events.size(), 1u);
        // std::get throws if the last event holds another payload kind, so a wrong event fails
        // loudly instead of being misread.
        return std::get<lineage::PolicyDecisionMade>(recorder->events.back().payload);
    }

    std::shared_ptr<RecordingPublisher> recorder = std::make_shared<RecordingPublisher>();
    ServiceParts parts;
    std::shared_ptr<AuthzService> service;
};

TEST_F(DecisionEvents, RefusedRequestsPublishNothing) {
    // An empty principal and a null enforcement_point are both refused, so authorize returns no
    // value. Neither refusal may publish an event.
    AuthorizationRequest empty = request("");
    EXPECT_FALSE(service->authorize(empty));
    AuthorizationRequest body_point = request();
    body_point.enforcement_point = json::Value();
    EXPECT_FALSE(service->authorize(body_point));
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(DecisionEvents, FinalDecisionRecordsTheEvaluation) {
    // Policies a and b both match u1, while c names u9 and must stay out of policies_matched. Of
    // the two matches, a is expected to be the determining policy.
    load("a", "permit(principal, action, resource);");
    load("b", R"(permit(principal == User::"u1", action, resource);)");
    load("c", R"(permit(principal == User::"u9", action, resource);)");
    AuthorizationRequest r = request();
    r.session_id = "s-1";
    auto response = service->authorize(r);
    ASSERT_TRUE(response);
    ASSERT_EQ(response->decision, "Allow");
    // The envelope is taken here so its fields can be checked next to the payload that
    // only_decision returns.
    const lineage::LineageEvent& event = recorder->events.back();
    const lineage::PolicyDecisionMade& payload = only_decision();
    EXPECT_EQ(payload.decision, "Allow");
    EXPECT_EQ(payload.reason, "Policy evaluation completed");
    EXPECT_EQ(payload.policies_matched, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(payload.determining_policy, "a");
    // evaluation_ms is present because Cedar ran. intent_aligned stays empty because the request
    // declares no intent.
    EXPECT_TRUE(payload.evaluation_ms.has_value());
    EXPECT_FALSE(payload.intent_aligned.has_value());
    EXPECT_EQ(event.execution_id, response->execution_id);
    EXPECT_EQ(event.session_id, "s-1");
    EXPECT_EQ(event.tenant_id, "t-1");
    EXPECT_FALSE(event.root_execution_id.has_value());  // not a string in the context
    // The dereference also requires metadata to be present.
    EXPECT_EQ(*event.metadata, (json::Object{{"source", "hm-vesk.authz"}}));
}

TEST_F(DecisionEvents, AMonitorModeAllowRecordsOnlyTheEvaluatedPolicies) {
    // The granting permit lies outside the pre-selection (a token holding
    // "principal::" that names no user), so the downgrade appends its result
    // after the evaluated ones; the event lists only those.
    load("o", "@enforcement_effect(\"observe\")\nforbid(principal, action, resource);");
    // The observe forbid o turns Cedar's result into Deny, which monitor mode downgrades. The
    // permit p2 is what grants.
    load("p2", R"(permit(principal, action, resource == Document::"principal::secret");)");
    AuthorizationRequest r = request();
    r.resource = R"(Document::"principal::secret")";
    auto response = service->authorize(r);
    ASSERT_TRUE(response);
    ASSERT_EQ(response->decision, "Allow");
    const lineage::PolicyDecisionMade& payload = only_decision();
    EXPECT_EQ(payload.decision, "Allow");
    EXPECT_EQ(payload.policies_evaluated, (std::vector<std::string>{"o"}));
}

TEST_F(DecisionEvents, EarlyDenyRecordsItsReasonOnly) {
    Agent agent;
    agent.id = "q-1";
    agent.slug = "q";
    agent.name = "q";
    // A quarantined agent is denied without evaluation, and no policy is loaded here at all.
    agent.trust_state = TrustState::Quarantined;
    ASSERT_TRUE(parts.storage.agent_store->create_agent(agent));
    // Two identical requests show that each early deny gets its own exec_-prefixed execution id.
    auto first = service->authorize(request(R"(Agent::"q-1")"));
    auto second = service->authorize(request(R"(Agent::"q-1")"));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(recorder->events.size(), 2u);
    const lineage::LineageEvent& event = recorder->events.front();
    const auto& payload = std::get<lineage::PolicyDecisionMade>(event.payload);
    EXPECT_EQ(payload.decision, "Deny");
    EXPECT_EQ(payload.reason, first->reason);
    EXPECT_TRUE(payload.policies_evaluated.empty() && payload.policies_matched.empty());
    // Both optionals stay empty because Cedar never ran and no intent was declared.
    EXPECT_FALSE(payload.evaluation_ms || payload.intent_aligned);
    EXPECT_TRUE(event.execution_id.starts_with("exec_"));
    EXPECT_NE(event.execution_id, recorder->events.back().execution_id);
    EXPECT_EQ(event.tenant_id, "t-1");
    // payload_json must accept the early-deny payload, even with its empty lists and absent
    // fields.
    EXPECT_TRUE(lineage::payload_json(event.payload).has_value());
}

}  // namespace
}  // namespace hm::authz
