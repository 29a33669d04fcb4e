/*
 * Tests the context enrichment helpers. strip_reserved_keys removes server-owned keys from a
 * caller context, and run_scope_context turns a caller-named live run handle into a delegation
 * scope. enrich_context builds the policy context by appending server members, in fixed order,
 * after the caller's surviving members. The Enrichment fixture holds every enrich_context input,
 * so each test overrides only what it checks.
 */
#include "core/authz/context_enrichment.hpp"

#include <gtest/gtest.h>

#include "core/json/write.hpp"
#include "core/subagent_attenuation/run_handle_registry.hpp"

namespace hm::authz {
namespace {

using Texts = std::vector<std::string>;

Texts keys_of(const json::Value& value) {
    Texts keys;
    for (const json::Member& m : value.as_object()) keys.push_back(m.key);
    return keys;
}

// Removal moves the current last member into the freed slot: dropping trust_level at index 1 moves
// c there, giving a, c, b.
TEST(StripReservedKeys, LastMemberFillsEachFreedSlot) {
    json::Object context{{"a", 1}, {"trust_level", 2}, {"b", 3}, {"c", 4}};
    strip_reserved_keys(context);
    EXPECT_EQ(keys_of(context), (Texts{"a", "c", "b"}));

    // Stripped in table order: "agent" goes before "subject", and each removal
    // moves whatever is last at that moment.
    json::Object mixed{{"subject", 1}, {"x", 2}, {"agent", 3}, {"y", 4}, {"z", 5}, {"app", 6}};
    // Trace: drop agent, app moves to its slot; drop subject, z moves to index 0; drop app, y
    // moves to index 2, leaving z, x, y.
    strip_reserved_keys(mixed);
    EXPECT_EQ(keys_of(mixed), (Texts{"z", "x", "y"}));

    // Keys that only resemble reserved ones stay where they are.
    json::Object near{{"trust_levex", 1}, {"Agent", 2}, {"ap", 3}, {"trust_level_", 4}, {"", 5}};
    const json::Object untouched = near;
    strip_reserved_keys(near);
    // Matching is exact and case-sensitive, so near-miss keys and the empty key are left in place
    // and in order.
    EXPECT_EQ(near, untouched);

    json::Object all;
    // An object made only of reserved keys ends up empty, so every listed key is stripped.
    for (std::string_view key : kReservedContextKeys) all.append_unique(std::string(key), true);
    strip_reserved_keys(all);
    EXPECT_TRUE(all.empty());
}

// Two root handles allowing the read tool are registered, and one is then invalidated by an
// operator kill.
TEST(RunScopeContext, OnlyALiveRunNamedByTheCallerHasOne) {
    const Uuid live = *Uuid::parse("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
    const Uuid ended = *Uuid::parse("bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb");
    subagent::RunHandleRegistry registry;
    for (const Uuid& id : {live, ended}) {
        subagent::RunHandle handle;
        handle.run_handle_id = id;
        handle.parent_handle_id = id;
        handle.granted_scope.allowed_tools = {"read"};
        ASSERT_TRUE(registry.register_handle(handle, subagent::RunHandleRole::Root));
    }
    registry.invalidate_handle(ended, subagent::InvalidationReason::OperatorKill);
    const auto naming = [](json::Value id) { return json::Value(json::Object{{"run_handle_id", std::move(id)}}); };

    const std::optional<json::Object> scope = run_scope_context(&registry, naming("urn:uuid:" + live.to_string()));
    ASSERT_TRUE(scope);
    // The granted tools become allowed_actions, alongside empty allowed_intents and zero max_depth
    // and depth.
    EXPECT_EQ(json::to_string(*scope), R"({"allowed_actions":["read"],"allowed_intents":[],"max_depth":0,"depth":0})");

    // No scope comes back for a null registry, an ended or unknown handle, a non-UUID string, a
    // non-string id, or a context that is not an object.
    const std::pair<const subagent::RunHandleRegistry*, json::Value> none[] = {
        {nullptr, naming(live.to_string())},
        {&registry, naming(ended.to_string())},
        {&registry, naming("cccccccc-cccc-4ccc-8ccc-cccccccccccc")},
        {&registry, naming("not-a-uuid")},
        {&registry, naming(7)},
        {&registry, json::Value(live.to_string())},
    };
    for (const auto& [registry_or_none, context] : none)
        EXPECT_FALSE(run_scope_context(registry_or_none, context)) << json::to_string(context);
}

class Enrichment : public ::testing::Test {
protected:
    Enrichment() {
        request.principal = R"(User::"u1")";
        request.action = "read";
        request.resource = "doc";
    }
    json::Value enrich(json::Object goal = {}) {
        return enrich_context({request, execution_id, agent, validation, std::move(goal), run_scope});
    }
    AuthorizationRequest request;
    std::string execution_id = "exec_1";
    AgentOutcome agent = NoAgent{};
    std::optional<IntentValidationResult> validation;
    std::optional<json::Object> run_scope;
};

// Contexts that are not objects come back unchanged, even when goal facts are supplied.
TEST_F(Enrichment, NonObjectContextsPassUnchanged) {
    const json::Value contexts[] = {json::Value(), "text", json::Array{json::Object{{"agent", 1}}}};
    for (const json::Value& context : contexts) {
        request.context = context;
        EXPECT_EQ(enrich(json::Object{{"goal_max_actions", 3}}), context);
    }
}

// For a user without intent, caller keys agent and goal_action_count are stripped, while
// intent_category survives. Default agent facts include a zero anomaly score and an epoch
// timestamp, and intent provenance is absent.
TEST_F(Enrichment, UserPrincipalWithoutIntent) {
    request.context =
        json::Object{{"z", 1}, {"agent", "forged"}, {"goal_action_count", 99}, {"intent_category", "mine"}};
    EXPECT_EQ(json::to_string(enrich()),
              R"({"z":1,"intent_category":"mine","execution_id":"exec_1","intent_enforcement_mode":"brownfield",)"
              R"("agent":{"anomaly_score":0,"quarantined":false,"last_anomaly_at":"1970-01-01T00:00:00+00:00",)"
              R"("anomaly_override":false,"authority_class":"Constrained","intent_enforcement_mode":"brownfield"},)"
              R"("execution":{"intent_objective":"","intent_provenance":"absent","intent_declared":false},)"
              R"("context_enriched_by":"hm-vesk"})");
}

// With a declared intent the caller's intent_category and forged execution_id are overwritten in
// their original positions, and the new server members follow.
TEST_F(Enrichment, ServerMembersInTheirOrder) {
    request.principal = R"(Agent::"a-1")";
    // An empty parent id still emits parent_execution_id but yields depth 0; a non-empty one below
    // yields depth 1.
    request.parent_execution_id = "";
    request.session_id = "s-1";
    request.intent = IntentDeclaration{};
    request.intent->objective = "summarise";
    request.intent->category = IntentCategory::custom("ops");
    validation = IntentValidationResult{};
    validation->action_aligned = false;
    request.context = json::Object{{"intent_category", "caller"}, {"k", "v"}, {"execution_id", "forged"}};
    const json::Value enriched =
        enrich(json::Object{{"allowed_intent_categories", json::Array{}}, {"goal_action_count", 2}});
    EXPECT_EQ(keys_of(enriched),
              (Texts{"intent_category", "k", "execution_id", "parent_execution_id", "execution_depth", "session_id",
                     "authority_class", "intent_enforcement_mode", "agent", "execution", "allowed_intent_categories",
                     "goal_action_count", "intent_aligned", "context_enriched_by"}));
    const json::Object& context = enriched.as_object();
    EXPECT_EQ(*context.find("intent_category"), json::Value("custom:ops"));
    EXPECT_EQ(*context.find("execution_id"), json::Value("exec_1"));
    EXPECT_EQ(*context.find("execution_depth"), json::Value(0));
    EXPECT_EQ(*context.find("authority_class"), json::Value("Constrained"));
    EXPECT_EQ(*context.find("intent_aligned"), json::Value(false));
    EXPECT_EQ(json::to_string(*context.find("execution")),
              R"({"intent_objective":"summarise","intent_provenance":"declared","intent_declared":true})");

    request.parent_execution_id = "exec_parent";
    EXPECT_EQ(*enrich().as_object().find("execution_depth"), json::Value(1));
}

// A resolved agent's Elevated authority and greenfield flag show both at top level and in the
// agent facts.
TEST_F(Enrichment, AResolvedAgentBringsItsAuthorityAndMode) {
    request.principal = R"(Agent::"a-1")";
    request.context = json::Object{};
    Agent record;
    record.id = "a-1";
    record.authority_class = "Elevated";
    record.greenfield_intent_enforcement = true;
    agent = ResolvedAgent{record};
    const json::Value enriched = enrich();
    const json::Object& context = enriched.as_object();
    EXPECT_EQ(*context.find("authority_class"), json::Value("Elevated"));
    EXPECT_EQ(*context.find("intent_enforcement_mode"), json::Value("greenfield"));
    const json::Object& agent_facts = context.find("agent")->as_object();
    EXPECT_EQ(*agent_facts.find("authority_class"), json::Value("Elevated"));
    EXPECT_EQ(*agent_facts.find("intent_enforcement_mode"), json::Value("greenfield"));

    record.greenfield_intent_enforcement = false;
    record.authority_class.reset();
    agent = ResolvedAgent{record};
    // Without an authority class the default is Constrained, and an unresolved agent falls back to
    // brownfield mode.
    EXPECT_EQ(*enrich().as_object().find("authority_class"), json::Value("Constrained"));
    agent = UnresolvedAgent{};
    EXPECT_EQ(*enrich().as_object().find("intent_enforcement_mode"), json::Value("brownfield"));
}

// With an empty caller context the enforcement point, the delegation scope and the caller's
// subject claims come first, in that order.
TEST_F(Enrichment, FactsAServerSideAttached) {
    request.context = json::Object{};
    request.enforced_at = EnforcementPoint::SecretsBroker;
    request.caller_claims = CallerClaims{};
    request.caller_claims->subject = CallerClaims::Subject{"https://idp", "alice"};
    request.caller_claims->entitlements = {"read"};
    run_scope = json::Object{{"depth", 1}};
    const json::Value enriched = enrich();
    const Texts keys = keys_of(enriched);
    EXPECT_EQ((Texts{keys.begin(), keys.begin() + 3}), (Texts{"enforcement_point", "delegation_scope", "subject"}));
    EXPECT_EQ(*enriched.as_object().find("delegation_scope"), json::Value(json::Object{{"depth", 1}}));
    EXPECT_EQ(*enriched.as_object().find("enforcement_point"), json::Value("secrets_broker"));
    EXPECT_EQ(json::to_string(*enriched.as_object().find("subject")),
              R"({"iss":"https://idp","sub":"alice","entitlements":["read"]})");
    // Without an issuer the whole subject member is omitted, not written with a missing field.
    request.caller_claims->subject->issuer.reset();
    EXPECT_FALSE(enrich().as_object().contains("subject"));
}

}  // namespace
}  // namespace hm::authz
