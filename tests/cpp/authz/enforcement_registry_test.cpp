/*
 * Tests the attenuate and sever_subtree effects against a real RunHandleRegistry placed in
 * ServiceParts. The fixture registers a root handle held by kParentAgent and, under it, a spawned
 * run held by kAgent. Each handle grants read, search and shell until an hour ahead. Requests name
 * the run through run_handle_id in the context. Tests then read the registry back for narrowed
 * tools and invalidated handles, and read the recorder for the attenuation event.
 */
#include <gtest/gtest.h>

#include "tests/cpp/authz/service_testing.hpp"

#include "core/authz/authz_service.hpp"
#include "core/json/write.hpp"
#include "core/lineage/payload_json.hpp"

namespace hm::authz {
namespace {

const Uuid kParentAgent = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid kAgent = *Uuid::parse("22222222-2222-4222-8222-222222222222");
const Uuid kRoot = *Uuid::parse("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
const Uuid kRun = *Uuid::parse("bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb");

std::string agent_ref(const Uuid& id) { return "Agent::\"" + id.to_string() + "\""; }

// A service with a run-handle registry holding root -> run (held by kAgent)
// and `children` runs below it.
class EffectsWithRegistry : public ::testing::Test {
protected:
    EffectsWithRegistry() {
        parts.publisher = recorder;
        parts.run_handles = std::make_shared<subagent::RunHandleRegistry>();
        // The registry is marked ready and placed in parts before the service is built from them.
        parts.run_handles->set_ready(true);
        service = build_engine(parts).value();
        add_handle(kRoot, kRoot, kParentAgent, subagent::RunHandleRole::Root);
        add_handle(kRun, kRoot, kAgent, subagent::RunHandleRole::Spawned);
    }

    void add_handle(const Uuid& id, const Uuid& parent, const Uuid& agent, subagent::RunHandleRole role,
                    std::vector<std::string> tools = {"read", "search", "shell"}) {
        subagent::RunHandle handle;
        handle.run_handle_id = id;
        handle.parent_handle_id = parent;
        handle.agent_id = agent;
        // A root is its own parent, so its parent_agent_id is its own agent. Every other handle
        // gets kParentAgent.
        handle.parent_agent_id = parent == id ? agent : kParentAgent;
        handle.tenant_id = "t";
        handle.granted_scope.allowed_tools = std::move(tools);
        handle.granted_scope.deadline = Instant::now().plus_seconds(3600);
        ASSERT_TRUE(parts.run_handles->register_handle(handle, role));
    }

    void load(std::string id, std::string code) {
        ASSERT_TRUE(service->add_policy(testing::named_policy(std::move(id), std::move(code))));
    }

    static AuthorizationRequest request(std::string principal, std::optional<Uuid> handle = kRun) {
        AuthorizationRequest r;
        r.principal = std::move(principal);
        r.action = "read";
        r.resource = "doc";
        json::Object context;
        // With no handle, the context has no run_handle_id key at all.
        if (handle) context.append_unique("run_handle_id", handle->to_string());
        r.context = std::move(context);
        return r;
    }

    AuthorizationResponse ask(std::string principal, std::optional<Uuid> handle = kRun) {
        return service->authorize(request(std::move(principal), handle)).value();
    }

    const json::Object& enforcement(const AuthorizationResponse& r) {
        return r.details.as_object().find("enforcement")->as_object();
    }

    std::vector<std::string> tools_of(const Uuid& id) {
        // The handle is expected to still be live. A test reads back its granted tools.
        return parts.run_handles->lookup_handle(id).live()->granted_scope.allowed_tools;
    }

    std::shared_ptr<testing::RecordingPublisher> recorder = std::make_shared<testing::RecordingPublisher>();
    ServiceParts parts;
    std::shared_ptr<AuthzService> service;
};

TEST_F(EffectsWithRegistry, AttenuateNarrowsTheCallersRun) {
    load("allow", "permit(principal, action, resource);");
    load("narrow", R"(@enforcement_effect("attenuate") @attenuate_drop_tools("shell")
        forbid(principal, action, resource);)");
    const AuthorizationResponse response = ask(agent_ref(kAgent));
    // Dropping shell narrows the run from read,search,shell to read,search. The permit keeps the
    // decision at Allow.
    EXPECT_EQ(tools_of(kRun), (std::vector<std::string>{"read", "search"}));
    EXPECT_EQ(response.decision, "Allow") << json::to_string(response.details);
    EXPECT_NE(json::to_string(response.details).find("Run scope narrowed by policy narrow (enforcement_effect=attenuate); "
                                                     "0 descendant handle(s) re-narrowed/invalidated"),
              std::string::npos);
    // Cutting a tool the run no longer has takes nothing away.
    const AuthorizationResponse again = ask(agent_ref(kAgent));
    // The run no longer has shell, so a second drop is not a strict subset and the request is
    // denied.
    EXPECT_EQ(again.decision, "Deny");
    EXPECT_NE(json::to_string(again.details).find("attenuate narrowed scope removes no authority (not a strict subset)"),
              std::string::npos);
}

TEST_F(EffectsWithRegistry, NarrowingIsRecordedAsAGovernanceEvent) {
    const Uuid solo = *Uuid::parse("dddddddd-dddd-4ddd-8ddd-dddddddddddd");
    const std::string tenant = "6f1e9a52-31c4-4d0b-9a8e-2b7d5c0e4f11";
    // solo is a root with no children, holding read and shell. Narrowing leaves only read and
    // re-narrows 0 descendants.
    add_handle(solo, solo, kAgent, subagent::RunHandleRole::Root, {"read", "shell"});
    load("allow", "permit(principal, action, resource);");
    load("narrow", R"(@enforcement_effect("attenuate") @attenuate_drop_tools("shell")
        forbid(principal, action, resource);)");
    AuthorizationRequest r = request(agent_ref(kAgent), solo);
    // The tenant is added so the event and its payload can be checked for it.
    r.context.as_object().append_unique("tenant_id", tenant);
    r.execution_id = "exec-1";
    ASSERT_EQ(service->authorize(r).value().decision, "Allow");

    std::vector<lineage::LineageEvent> narrowings;
    for (const lineage::LineageEvent& event : recorder->events)
        if (event.kind() == lineage::EventKind::GovernanceScopeAttenuated) narrowings.push_back(event);
    ASSERT_EQ(narrowings.size(), 1u);
    const lineage::LineageEvent& event = narrowings[0];
    EXPECT_EQ(*lineage::payload_json(event.payload),
              "{\"tenant_id\":\"" + tenant + "\",\"agent_id\":\"" + kAgent.to_string() +
                  "\",\"policy_id\":\"narrow\",\"run_handle_id\":\"" + solo.to_string() +
                  "\",\"narrowed_tools\":[\"read\"],\"reason\":\"Run scope narrowed by policy narrow "
                  "(enforcement_effect=attenuate); 0 descendant handle(s) re-narrowed/invalidated\"}");
    EXPECT_EQ(event.tenant_id, tenant);
    EXPECT_EQ(event.execution_id, "exec-1");
    EXPECT_EQ(*event.metadata, (json::Object{{"source", "hm-vesk.authz.attenuate"}}));
}

TEST_F(EffectsWithRegistry, AttenuateRefusesWhoDoesNotOwnTheRun) {
    load("allow", "permit(principal, action, resource);");
    load("narrow", R"(@enforcement_effect("attenuate") @attenuate_to("read_only") forbid(principal, action, resource);)");
    // A user principal names the run: the run-handle check refuses it first.
    EXPECT_EQ(ask(R"(User::"u1")").reason, "run_handle_principal_unresolved");
    // The root's own agent presents the root: narrowed to no tools at all.
    const AuthorizationResponse root = ask(agent_ref(kParentAgent), kRoot);
    // The root's own agent is allowed, and read_only leaves the root with no tools.
    EXPECT_EQ(root.decision, "Allow") << json::to_string(root.details);
    EXPECT_TRUE(tools_of(kRoot).empty());
    EXPECT_TRUE(tools_of(kRun).empty());  // the child re-narrowed within its parent
}

TEST_F(EffectsWithRegistry, SeverInvalidatesTheSubtree) {
    const Uuid children[] = {*Uuid::parse("c0000000-0000-4000-8000-000000000001"),
                             *Uuid::parse("c0000000-0000-4000-8000-000000000002"),
                             *Uuid::parse("c0000000-0000-4000-8000-000000000003")};
    // Three spawned children sit below kRun, so severing kRun's subtree should invalidate three
    // handles.
    for (const Uuid& child : children) add_handle(child, kRun, kParentAgent, subagent::RunHandleRole::Spawned);
    load("cut", R"(@enforcement_effect("sever_subtree") forbid(principal, action, resource);)");

    // An agent that holds no run here may name none.
    const AuthorizationResponse none = ask(agent_ref(*Uuid::parse("33333333-3333-4333-8333-333333333333")), std::nullopt);
    // With no handle, the decision is still SeverSubtree, but enforcement records the failure
    // no_run_handle_id and no root.
    EXPECT_EQ(none.decision, "SeverSubtree");
    EXPECT_EQ(*enforcement(none).find("sever_failure"), json::Value("no_run_handle_id"));
    EXPECT_FALSE(enforcement(none).contains("root_run_handle_id"));

    // kAgent holds kRun, so its sever succeeds and reports descendants_severed 3.
    const AuthorizationResponse severed = ask(agent_ref(kAgent));
    EXPECT_EQ(severed.decision, "SeverSubtree");
    EXPECT_EQ(severed.reason, "Sub-agent spawn tree severed by policy cut (3 descendant handle(s) invalidated)");
    EXPECT_EQ(*enforcement(severed).find("severed"), json::Value(true));
    EXPECT_EQ(*enforcement(severed).find("descendants_severed"), json::Value(3));
    for (const Uuid& child : children) EXPECT_TRUE(parts.run_handles->lookup_handle(child).invalidated());
}

}  // namespace
}  // namespace hm::authz
