/*
 * Tests the run-handle checks on the authorize road. An agent principal's context.run_handle_id
 * must name a registered handle belonging to that agent. The handle's granted scope is handed to
 * policies as context.delegation_scope. A call outside the scope invalidates the handle and
 * records a scope violation event. A registry that is not ready denies agents. The RunHandleRoad
 * fixture builds an engine with a RecordingPublisher and a ready registry, adds an allow-all
 * policy, and registers a root handle for the parent agent plus a spawned child handle under it.
 * Tests then call ask, which unwraps the Result.
 */
#include <gtest/gtest.h>

#include "tests/cpp/authz/service_testing.hpp"

#include "core/authz/authz_service.hpp"
#include "core/json/write.hpp"
#include "core/subagent_attenuation/narrowing.hpp"

namespace hm::authz {
namespace {

using Recorder = testing::RecordingPublisher;

// Fixed UUIDs keep the handle and agent ids in expectations stable. kOtherAgent has no handle
// until a test registers one.
const Uuid kParentAgent = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid kChildAgent = *Uuid::parse("22222222-2222-4222-8222-222222222222");
const Uuid kOtherAgent = *Uuid::parse("33333333-3333-4333-8333-333333333333");
const Uuid kRootHandle = *Uuid::parse("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
const Uuid kChildHandle = *Uuid::parse("bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb");

// Builds the quoted Agent principal form that a handle's agent id is matched against.
std::string agent_ref(const Uuid& id) { return "Agent::\"" + id.to_string() + "\""; }

class RunHandleRoad : public ::testing::Test {
protected:
    // The registry is placed in parts before build_engine so the service is built with it.
    // set_ready(true) is needed because a registry that is not ready denies agents. The root
    // handle names itself as its parent.
    RunHandleRoad() {
        parts.publisher = recorder;
        parts.run_handles = std::make_shared<subagent::RunHandleRegistry>();
        parts.run_handles->set_ready(true);
        service = build_engine(parts).value();
        EXPECT_TRUE(service->add_policy(testing::named_policy("all", "permit(principal, action, resource);")));
        register_handle(kRootHandle, kRootHandle, kParentAgent, kParentAgent, subagent::RunHandleRole::Root);
        register_handle(kChildHandle, kRootHandle, kChildAgent, kParentAgent, subagent::RunHandleRole::Spawned);
    }

    // Every handle is registered under tenant-a, which the violation event later carries. granted
    // defaults to the read-only scope.
    void register_handle(const Uuid& id, const Uuid& parent, const Uuid& agent, const Uuid& parent_agent,
                         subagent::RunHandleRole role, subagent::GrantedScope granted = scope()) {
        subagent::RunHandle handle;
        handle.run_handle_id = id;
        handle.parent_handle_id = parent;
        handle.agent_id = agent;
        handle.parent_agent_id = parent_agent;
        handle.tenant_id = "tenant-a";
        handle.granted_scope = std::move(granted);
        ASSERT_TRUE(parts.run_handles->register_handle(handle, role));
    }

    // Default grant: only the read tool, with a deadline an hour ahead so no test reaches it.
    static subagent::GrantedScope scope() {
        subagent::GrantedScope s;
        s.allowed_tools = {"read"};
        s.deadline = Instant::now().plus_seconds(3600);
        return s;
    }

    // A given handle goes into the context as run_handle_id in string form. With no handle, the
    // context is an empty object.
    static AuthorizationRequest request(std::string principal, std::optional<Uuid> handle, std::string action = "read") {
        AuthorizationRequest r;
        r.principal = std::move(principal);
        r.action = std::move(action);
        r.resource = "doc";
        json::Object context;
        if (handle) context.append_unique("run_handle_id", handle->to_string());
        r.context = std::move(context);
        return r;
    }

    // value() throws if authorize returned an error, so each test here expects a decision, either
    // Allow or Deny.
    AuthorizationResponse ask(const AuthorizationRequest& r) { return service->authorize(r).value(); }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    ServiceParts parts;
    std::shared_ptr<AuthzService> service;
};

// Each refusal is a Deny with its own reason code: an agent with no handle, a handle on a User
// principal, a handle belonging to another agent, and an unregistered handle id. In each case,
// details start with scope_violation holding no violations and invalidated false.
TEST_F(RunHandleRoad, RefusalsByCode) {
    struct Case {
        AuthorizationRequest request;
        std::string reason;
    };
    const Case cases[] = {
        {request(agent_ref(kChildAgent), std::nullopt), "subagent_run_handle_required"},
        {request(R"(User::"u1")", kChildHandle), "run_handle_principal_unresolved"},
        {request(agent_ref(kOtherAgent), kChildHandle), "run_handle_principal_mismatch"},
        {request(agent_ref(kChildAgent), *Uuid::parse("cccccccc-cccc-4ccc-8ccc-cccccccccccc")), "run_handle_not_found"},
    };
    for (const Case& c : cases) {
        const AuthorizationResponse response = ask(c.request);
        EXPECT_EQ(response.decision, "Deny") << c.reason;
        EXPECT_EQ(response.reason, c.reason);
        const json::Object& details = response.details.as_object();
        EXPECT_EQ(details.members().front().key, "scope_violation");
        EXPECT_EQ(*details.find("scope_violation"),
                  json::Value(json::Object{{"violations", json::Array{}}, {"invalidated", false}}));
    }
    // A user without a handle is not asked for one.
    EXPECT_EQ(ask(request(R"(User::"u1")", std::nullopt)).decision, "Allow");
    // The matching agent and handle pass with read, which the default grant allows.
    EXPECT_EQ(ask(request(agent_ref(kChildAgent), kChildHandle)).decision, "Allow");
}

// The spawned handle grants read and search. The forbid policy lets a call through only when
// context.delegation_scope exists and its allowed_actions contains search.
TEST_F(RunHandleRoad, PoliciesSeeTheScopeOfTheLiveRun) {
    const Uuid handle = *Uuid::parse("dddddddd-dddd-4ddd-8ddd-dddddddddddd");
    subagent::GrantedScope granted = scope();
    granted.allowed_tools = {"read", "search"};
    granted.allowed_intents = {"research"};
    granted.max_depth = 2;
    granted.depth = 1;
    register_handle(handle, kRootHandle, kOtherAgent, kParentAgent, subagent::RunHandleRole::Spawned, granted);
    ASSERT_TRUE(service->add_policy(testing::named_policy(
        "outside-run", R"(forbid(principal, action, resource) unless {
            context has delegation_scope && context.delegation_scope.allowed_actions.contains("search") };)")));

    // A caller's own "delegation_scope" is dropped: only a live run gives one.
    AuthorizationRequest forged = request(R"(User::"u1")", std::nullopt);
    forged.context = json::Object{{"delegation_scope", json::Object{{"allowed_actions", json::Array{"search"}}}}};
    EXPECT_EQ(ask(forged).decision, "Deny");

    const AuthorizationResponse in_run = ask(request(agent_ref(kOtherAgent), handle));
    EXPECT_EQ(in_run.decision, "Allow");
    // The response details carry the evaluated context. Its delegation_scope mirrors the grant,
    // with allowed_tools shown under the name allowed_actions, in exactly the field order written.
    const json::Value* scope = in_run.details.as_object().find("context")->as_object().find("delegation_scope");
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(json::to_string(*scope),
              R"({"allowed_actions":["read","search"],"allowed_intents":["research"],"max_depth":2,"depth":1})");
}

// delete is outside the granted read tool. The 129-character resource is recorded as the matcher
// oversize_resource rather than as its text. The first answer reports the allowed_tools violation
// with invalidated true.
TEST_F(RunHandleRoad, AViolationInvalidatesTheHandleAndIsRecorded) {
    AuthorizationRequest outside = request(agent_ref(kChildAgent), kChildHandle, "delete");
    outside.resource = std::string(129, 'r');
    const AuthorizationResponse first = ask(outside);
    EXPECT_TRUE(first.reason.starts_with("scope_attenuation_violation (action delete not in granted.allowed_tools"));
    EXPECT_EQ(*first.details.as_object().find("scope_violation"),
              json::Value(json::Object{{"violations", json::Array{"allowed_tools"}}, {"invalidated", true}}));

    // The ScopeViolationObserved event comes first. The request carries no execution id, so the
    // event records exec_unknown, and its tenant is taken from the handle.
    ASSERT_EQ(recorder->events.size(), 2u);  // the violation, then the Deny
    const auto& violation = std::get<lineage::ScopeViolationObserved>(recorder->events[0].payload);
    EXPECT_EQ(recorder->events[0].execution_id, "exec_unknown");
    EXPECT_EQ(violation.attempted_scope.allowed_resources.front().matcher, "oversize_resource");
    EXPECT_EQ(violation.attempted_scope.allowed_tools, (std::vector<std::string>{"delete"}));
    EXPECT_EQ(recorder->events[0].tenant_id, "tenant-a");

    // Once the handle is invalidated, even a read on it is refused, and the reason names the
    // out-of-scope tool call.
    const AuthorizationResponse second = ask(request(agent_ref(kChildAgent), kChildHandle));
    EXPECT_EQ(second.reason, "run_handle_invalidated (out_of_scope_tool_call)");
}

// The root was registered with the read-only default grant, yet it allows delete, so an unnarrowed
// root is not checked per call. After narrow_handle_scope, the same call fails, and the first 27
// characters of the reason are the violation code.
TEST_F(RunHandleRoad, AnUnnarrowedRootSkipsThePerCallCheck) {
    EXPECT_EQ(ask(request(agent_ref(kParentAgent), kRootHandle, "delete")).decision, "Allow");
    subagent::GrantedScope narrower = scope();
    narrower.allowed_tools = {"read"};
    subagent::narrow_handle_scope(*parts.run_handles, kRootHandle, narrower);
    EXPECT_EQ(ask(request(agent_ref(kParentAgent), kRootHandle, "delete")).reason.substr(0, 27),
              "scope_attenuation_violation");
}

// Storing the parent agent as Quarantined withdraws the child's run even though its handle is
// valid. Both the reason and details.denial_reason name the untrusted chain.
TEST_F(RunHandleRoad, AnUntrustedDelegatorWithdrawsTheRun) {
    Agent parent;
    parent.id = kParentAgent.to_string();
    parent.slug = "parent";
    parent.name = "parent";
    parent.trust_state = TrustState::Quarantined;
    ASSERT_TRUE(parts.storage.agent_store->create_agent(parent));
    const AuthorizationResponse response = ask(request(agent_ref(kChildAgent), kChildHandle));
    EXPECT_EQ(response.reason, "Delegated authority withdrawn: an agent in this run's delegation chain is not trusted");
    EXPECT_EQ(*response.details.as_object().find("denial_reason"), json::Value("delegation_chain_not_trusted"));
}

// With the registry not ready, an agent with a handle and a bare id with no type are both denied.
// A User principal is still allowed.
TEST_F(RunHandleRoad, ARegistryThatIsNotReadyDeniesAgentsOnly) {
    parts.run_handles->set_ready(false);
    EXPECT_EQ(ask(request(agent_ref(kChildAgent), kChildHandle)).reason,
              "Authorization denied: the agent's governance state could not be established");
    EXPECT_EQ(ask(request("bare-agent-id", std::nullopt)).reason,
              "Authorization denied: the agent's governance state could not be established");
    EXPECT_EQ(ask(request(R"(User::"u1")", std::nullopt)).decision, "Allow");
}

// build_engine without parts gives no registry, so the run_handle_id is not checked and the answer
// comes from policy evaluation.
TEST(RunHandleChecks, WithoutARegistryEveryHandlePasses) {
    auto service = build_engine().value();
    AuthorizationRequest r;
    r.principal = agent_ref(kChildAgent);
    r.action = "read";
    r.resource = "doc";
    r.context = json::Object{{"run_handle_id", kChildHandle.to_string()}};
    const AuthorizationResponse response = service->authorize(r).value();
    EXPECT_EQ(response.reason, "Policy evaluation completed");
}

}  // namespace
}  // namespace hm::authz
