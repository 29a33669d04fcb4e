/*
 * Tests AuthzService::authorize end to end on an engine built from ServiceParts. It covers
 * trust-state gating of registered agents, server-supplied authority reaching Cedar policies, and
 * removal of caller-forged context keys. It also covers intent errors and warnings, and one-use
 * approval tokens. The fixture seeds agents and policies through the service and its parts, and
 * tests reach parts.approval_requests directly to approve a pending request.
 */
#include <gtest/gtest.h>

#include "tests/cpp/authz/service_testing.hpp"

#include "core/authz/authz_service.hpp"
#include "core/json/write.hpp"

namespace hm::authz {
namespace {

using Texts = std::vector<std::string>;

class GovernedRoad : public ::testing::Test {
protected:
    // parts is declared before service, so it is built first and can be passed to build_engine;
    // value() aborts the test if the engine cannot be built.
    GovernedRoad() : service(build_engine(parts).value()) {}

    // Registers an agent whose slug and name derive from the id; authority stays unset unless
    // given.
    void add_agent(std::string id, TrustState state, std::optional<std::string> authority = std::nullopt) {
        Agent a;
        a.id = std::move(id);
        a.slug = "slug-" + a.id;
        a.name = a.id;
        a.trust_state = state;
        a.authority_class = std::move(authority);
        ASSERT_TRUE(parts.storage.agent_store->create_agent(std::move(a)));
    }

    // Gives each added policy a fresh name p1, p2, and so on, so names never collide within a
    // test.
    void permit(std::string code) {
        ASSERT_TRUE(service->add_policy(testing::named_policy("p" + std::to_string(++policies), std::move(code))));
    }

    // Baseline request reading Document::"d" with an empty object context, which tests then
    // adjust.
    static AuthorizationRequest request(std::string principal) {
        AuthorizationRequest r;
        r.principal = std::move(principal);
        r.action = R"(Action::"read")";
        r.resource = R"(Document::"d")";
        r.context = json::Object{};
        return r;
    }

    ServiceParts parts;
    std::shared_ptr<AuthzService> service;
    int policies = 0;
};

// Even with a permit-all policy the quarantined agent is denied. The response carries no
// execution_id, and details record the trust state and a denial_reason code.
TEST_F(GovernedRoad, AnUntrustedAgentIsDeniedBeforeAnyPolicy) {
    add_agent("q-1", TrustState::Quarantined);
    permit("permit(principal, action, resource);");
    AuthorizationRequest r = request(R"(Agent::"q-1")");
    r.execution_id = "exec-q";
    const auto response = service->authorize(r);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->decision, "Deny");
    EXPECT_EQ(response->reason,
              "Agent 'q-1' has trust state 'quarantined' \u2014 only trusted agents may be authorized");
    EXPECT_FALSE(response->execution_id);
    const json::Object& details = response->details.as_object();
    EXPECT_EQ(*details.find("agent_trust_state"), json::Value("quarantined"));
    EXPECT_EQ(*details.find("denial_reason"), json::Value("agent_not_trusted"));
}

// The registered agent's "Elevated" authority appears in the context and satisfies the policy
// condition.
TEST_F(GovernedRoad, ARegisteredAgentsAuthorityReachesCedar) {
    add_agent("a-1", TrustState::Trusted, "Elevated");
    permit(R"(permit(principal, action, resource) when { context.authority_class == "Elevated" };)");
    const auto trusted = service->authorize(request(R"(Agent::"a-1")"));
    ASSERT_TRUE(trusted);
    EXPECT_EQ(trusted->decision, "Allow");
    // An unregistered agent goes on with the default authority.
    const auto unknown = service->authorize(request(R"(Agent::"nobody")"));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->decision, "Deny");
    // No policy matches the unregistered agent's "Constrained" authority, so the deny carries the
    // generic completion reason.
    EXPECT_EQ(unknown->reason, "Policy evaluation completed");
    EXPECT_EQ(*unknown->details.as_object().find("context")->as_object().find("authority_class"),
              json::Value("Constrained"));
}

// The caller's trust_level is stripped from the context, so the `has` policy cannot match and the
// request is denied. The context's execution_id equals the one in the response.
TEST_F(GovernedRoad, ACallerCannotForgeWhatTheServerStates) {
    permit(R"(permit(principal, action, resource) when { context has trust_level };)");
    AuthorizationRequest r = request(R"(User::"u1")");
    r.context = json::Object{{"trust_level", 10}, {"note", "hi"}};
    const auto response = service->authorize(r);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->decision, "Deny");
    const json::Value& context = *response->details.as_object().find("context");
    EXPECT_FALSE(context.as_object().contains("trust_level"));
    EXPECT_EQ(*context.as_object().find("execution_id"), json::Value(*response->execution_id));
}

// A security_compliance intent with no justification fails validation, and a chat action is
// reported as not aligned with that intent.
TEST_F(GovernedRoad, IntentErrorsDenyAnAllowAndWarningsAnnotateIt) {
    permit("permit(principal, action, resource);");
    AuthorizationRequest r = request(R"(User::"u1")");
    r.intent = IntentDeclaration{};
    r.intent->objective = "look around";
    r.intent->category = IntentCategory::Kind::SecurityCompliance;
    r.action = R"(Action::"chat")";
    const auto denied = service->authorize(r);
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->decision, "Deny");
    EXPECT_EQ(denied->reason, "Intent validation failed: Category 'security_compliance' requires justification");
    ASSERT_TRUE(denied->intent_validation);
    EXPECT_FALSE(denied->intent_validation->action_aligned);

    // An empty justification clears the error, so presence rather than content is checked. The
    // remaining alignment warning lets the Allow stand but marks the reason and sets
    // intent_aligned false in context.
    r.intent->justification = "";
    const auto warned = service->authorize(r);
    ASSERT_TRUE(warned);
    EXPECT_EQ(warned->decision, "Allow");
    EXPECT_EQ(warned->reason, "Policy evaluation completed (intent alignment warning)");
    EXPECT_EQ(*warned->details.as_object().find("context")->as_object().find("intent_aligned"), json::Value(false));
}

// A justified financial intent still needs approval. The first call records a request; the
// approved token then yields Allow with valid validation, and a repeat with the same spent token
// is denied again.
TEST_F(GovernedRoad, AnApprovedRequestPassesOnce) {
    permit("permit(principal, action, resource);");
    AuthorizationRequest r = request(R"(User::"u1")");
    r.intent = IntentDeclaration{};
    r.intent->objective = "pay";
    r.intent->category = IntentCategory::Kind::FinancialOperation;
    r.intent->justification = "invoice 7";
    const auto pending = service->authorize(r);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->reason, "Intent requires human approval before proceeding");
    const std::string id = pending->details.as_object().find("approval_request_id")->as_string();
    parts.approval_requests->write([&](auto& map) { map.at(id).status = ApprovalStatus::Approved; });

    r.intent->approval_token = id;
    const auto approved = service->authorize(r);
    ASSERT_TRUE(approved);
    EXPECT_EQ(approved->decision, "Allow");
    EXPECT_TRUE(approved->intent_validation->valid);
    EXPECT_FALSE(approved->intent_validation->requires_approval);
    const auto again = service->authorize(r);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->reason, "Intent requires human approval before proceeding");
}

}  // namespace
}  // namespace hm::authz
