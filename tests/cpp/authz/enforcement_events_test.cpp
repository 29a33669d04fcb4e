/*
 * Tests the governance lineage events that enforcement effects publish alongside the final
 * PolicyDecisionMade event. Policies are forbids carrying an @enforcement_effect annotation.
 * restart gives each case a fresh service and recorder, so a case sees only its own events.
 * agent_request supplies an agent principal, a tenant, a root execution, a run handle, an
 * execution, a parent execution and a session; the tests expect these copied onto every governance
 * event. The last test calls apply_enforcement_effects directly with hand-built results, to
 * separate the order of events from the order of listed outcomes.
 */
#include <gtest/gtest.h>

#include "tests/cpp/authz/service_testing.hpp"

#include "core/authz/authz_service.hpp"
#include "core/authz/enforcement_step.hpp"
#include "core/authz/enforcement_effects.hpp"
#include "core/lineage/payload_json.hpp"

namespace hm::authz {
namespace {

using testing::RecordingPublisher;

constexpr std::string_view kTenant = "6f1e9a52-31c4-4d0b-9a8e-2b7d5c0e4f11";
constexpr std::string_view kAgent = "0f8fad5b-d9cb-469f-a165-70867728950e";

std::string forbid(std::string_view effect) {
    return "@enforcement_effect(\"" + std::string(effect) + "\")\nforbid(principal, action, resource);";
}

class EnforcementEvents : public ::testing::Test {
protected:
    EnforcementEvents() { restart(); }

    // A fresh service, publishing to a fresh recorder.
    void restart() {
        recorder = std::make_shared<RecordingPublisher>();
        // parts is replaced as well, so the agent store and every other part start empty after
        // each restart.
        parts = ServiceParts{};
        parts.publisher = recorder;
        service = build_engine(parts).value();
    }

    void load(std::string id, std::string code) {
        ASSERT_TRUE(service->add_policy(testing::named_policy(std::move(id), std::move(code))));
    }

    // An agent principal whose tenant the context names, on a known run.
    static AuthorizationRequest agent_request() {
        AuthorizationRequest r;
        r.principal = "Agent::\"" + std::string(kAgent) + "\"";
        r.action = R"(Action::"read")";
        r.resource = R"(Document::"d")";
        // run_handle_id carries a urn:uuid: prefix. The sever payload in
        // HardEffectsRecordWhatTheyDid shows it without the prefix.
        r.context = json::Object{{"tenant_id", std::string(kTenant)},
                                 {"root_execution_id", "root-1"},
                                 {"run_handle_id", "urn:uuid:11111111-2222-4333-8444-555555555555"}};
        r.execution_id = "exec-1";
        r.parent_execution_id = "parent-1";
        r.session_id = "s-1";
        return r;
    }

    // The governance events, without the decision event that closes the road.
    std::vector<lineage::LineageEvent> governance_events() const {
        std::vector<lineage::LineageEvent> out;
        for (const auto& event : recorder->events)
            if (event.kind() != lineage::EventKind::PolicyDecisionMade) out.push_back(event);
        return out;
    }

    const lineage::PolicyDecisionMade& decision_event() const {
        EXPECT_FALSE(recorder->events.empty());
        // The decision event is expected to be the last one published.
        return std::get<lineage::PolicyDecisionMade>(recorder->events.back().payload);
    }

    std::shared_ptr<RecordingPublisher> recorder;
    ServiceParts parts;
    std::shared_ptr<AuthzService> service;
};

TEST_F(EnforcementEvents, NoticesCarryTheAgentTheRunAndTheEffectsSource) {
    // With the permit and two effect forbids, Cedar's result is Deny. Escalate and observe each
    // publish one notice, escalate first.
    load("p", "permit(principal, action, resource);");
    load("e", forbid("escalate"));
    load("o", forbid("observe"));
    auto response = service->authorize(agent_request());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->decision, "Deny");

    const auto events = governance_events();
    ASSERT_EQ(events.size(), 2u);
    const struct {
        lineage::EventKind kind;
        std::string policy_id, reason, source;
    } expected[] = {
        {lineage::EventKind::GovernanceEscalationRaised, "e",
         "Agent action escalated to SOC/HITL by policy e (enforcement_effect=escalate)", "hm-vesk.authz.escalate"},
        {lineage::EventKind::GovernancePolicyObserved, "o",
         "Agent action observed (monitor mode) by policy o (enforcement_effect=observe)", "hm-vesk.authz.observe"},
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const lineage::LineageEvent& event = events[i];
        SCOPED_TRACE(expected[i].policy_id);
        EXPECT_EQ(event.kind(), expected[i].kind);
        // Payload keys come in a fixed order: tenant_id, agent_id, policy_id, reason.
        EXPECT_EQ(*lineage::payload_json(event.payload),
                  "{\"tenant_id\":\"" + std::string(kTenant) + "\",\"agent_id\":\"" + std::string(kAgent) +
                      "\",\"policy_id\":\"" + expected[i].policy_id + "\",\"reason\":\"" + expected[i].reason + "\"}");
        EXPECT_TRUE(event.event_id.starts_with("evt_"));
        EXPECT_EQ(event.execution_id, "exec-1");
        EXPECT_EQ(event.agent_id, kAgent);
        EXPECT_EQ(event.tenant_id, kTenant);
        EXPECT_EQ(event.parent_execution_id, "parent-1");
        EXPECT_EQ(event.session_id, "s-1");
        EXPECT_EQ(event.root_execution_id, "root-1");
        // Each effect names its own source in metadata: hm-vesk.authz. plus the effect name.
        EXPECT_EQ(*event.metadata, (json::Object{{"source", expected[i].source}}));
    }
    EXPECT_EQ(decision_event().decision, "Deny");
}

TEST_F(EnforcementEvents, HardEffectsRecordWhatTheyDid) {
    const struct {
        std::string effect;
        std::string decision;
        std::string payload;  // empty: no governance event
    } cases[] = {
        {"terminate", "Terminate", ""},
        {"quarantine", "Quarantine", ""},
        {"revoke", "Revoke",
         "{\"tenant_id\":\"" + std::string(kTenant) + "\",\"agent_id\":\"" + std::string(kAgent) +
             "\",\"policy_id\":\"h\",\"reason\":\"Agent trust revoked by policy h (enforcement_effect=revoke)\"}"},
        {"sever_subtree", "SeverSubtree",
         "{\"tenant_id\":\"" + std::string(kTenant) + "\",\"agent_id\":\"" + std::string(kAgent) +
             "\",\"policy_id\":\"h\",\"root_run_handle_id\":\"11111111-2222-4333-8444-555555555555\","
             "\"severed\":false,\"descendants_severed\":0,\"failure\":\"no_run_handle_store\",\"reason\":\"Sub-agent "
             "spawn tree sever requested by policy h but NOT performed server-side (no_run_handle_store); run denied "
             "and kill signal issued\"}"},
    };
    // Each case restarts the service. Terminate and quarantine publish no governance event, and
    // revoke publishes a notice. sever_subtree publishes an unperformed-sever record, because
    // these parts have no run-handle store.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        restart();
        load("h", forbid(c.effect));
        auto response = service->authorize(agent_request());
        ASSERT_TRUE(response);
        EXPECT_EQ(response->decision, c.decision);
        const auto events = governance_events();
        if (c.payload.empty()) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(*lineage::payload_json(events[0].payload), c.payload);
            EXPECT_EQ(*events[0].metadata, (json::Object{{"source", "hm-vesk.authz." + c.effect}}));
        }
        EXPECT_EQ(decision_event().decision, c.decision);
        // The decision event carries the same reason text as the response.
        EXPECT_EQ(decision_event().reason, response->reason);
    }
}

TEST_F(EnforcementEvents, EffectsStandWithoutTheirEvents) {
    // A user is no agent, and a reason over 2048 bytes does not fit an event:
    // either way the effect is still listed.
    const std::string long_id(2000, 'x');
    load("p", "permit(principal, action, resource);");
    // With a 2000-byte id, the reason "Agent action escalated to SOC/HITL by policy " plus the id
    // plus " (enforcement_effect=escalate)" runs past 2048 bytes.
    load(long_id, forbid("escalate"));
    AuthorizationRequest user = agent_request();
    user.principal = R"(User::"u")";
    // One request fails because its principal is a user, the other because its reason is too long.
    // Both must still list one escalation under details.enforcement.escalations.
    for (const AuthorizationRequest& request : {user, agent_request()}) {
        // The recorder is cleared so the second request's check sees only its own events.
        recorder->events.clear();
        auto response = service->authorize(request);
        ASSERT_TRUE(response);
        EXPECT_TRUE(governance_events().empty());
        const json::Value* escalations = response->details.as_object().find("enforcement")->as_object().find(
            "escalations");
        ASSERT_NE(escalations, nullptr);
        EXPECT_EQ(escalations->as_array().size(), 1u);
    }
}

TEST_F(EnforcementEvents, AMonitorModeAllowIsTheRecordedDecision) {
    load("p", "permit(principal, action, resource);");
    load("o", forbid("observe"));
    auto response = service->authorize(agent_request());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->decision, "Allow");
    // The decision event records the downgraded Allow, not Cedar's Deny, and the reason names o as
    // the downgrading policy.
    EXPECT_EQ(decision_event().decision, "Allow");
    EXPECT_EQ(decision_event().reason,
              "Cedar Deny downgraded to Allow (monitor mode) by policy o (enforcement_effect=observe)");
    // The permit p is not listed; only the observe forbid o is.
    EXPECT_EQ(decision_event().policies_matched, (std::vector<std::string>{"o"}));
}

TEST_F(EnforcementEvents, EventsFollowTheResultsWhileNotesFollowPolicyIds) {
    const AuthorizationRequest request = agent_request();
    const json::Value context = json::Object{{"tenant_id", std::string(kTenant)}};
    const json::Value attributes = json::Object{};
    const auto engine = policy::CedarEngine::create().value();
    for (const char* id : {"b", "a"}) {
        Policy escalating;
        escalating.id = id;
        escalating.code = "@enforcement_effect(\"escalate\")\nforbid(principal, action, resource);";
        ASSERT_TRUE(engine->add_policy(escalating));
    }
    const auto loaded = engine->snapshot().value();
    std::vector<PolicyResult> results;
    for (const char* id : {"b", "a"}) {
        // Each result is marked as an applicable Deny so that both escalate effects fire, in
        // result order b then a.
        PolicyResult& result = results.emplace_back(PolicyResult::of(loaded->find(id), id));
        result.decision = Decision::Deny;
        result.applicable = true;
    }
    const std::optional<std::string> no_intent_failure;
    AgentCache agents;
    const EnforcementStep step{*recorder,  nullptr, {*parts.storage.agent_store, agents}, {*engine, *loaded},
                               request,    context, attributes,                           "exec-1"};
    const EnforcementOutcome outcome = apply_enforcement_effects(step, {results, no_intent_failure});

    // Events follow result order, b then a, while outcome.escalations is sorted by policy id, a
    // then b.
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_EQ(std::get<lineage::GovernanceEscalationRaised>(recorder->events[0].payload).policy_id, "b");
    EXPECT_EQ(std::get<lineage::GovernanceEscalationRaised>(recorder->events[1].payload).policy_id, "a");
    ASSERT_EQ(outcome.escalations.size(), 2u);
    EXPECT_EQ(outcome.escalations[0].policy_id, "a");
    EXPECT_EQ(outcome.escalations[1].policy_id, "b");
    // Escalation alone sets none of the other outcome flags.
    EXPECT_FALSE(outcome.hard || outcome.gate || outcome.allow_downgrade || outcome.downgrade_refused);
}

}  // namespace
}  // namespace hm::authz
