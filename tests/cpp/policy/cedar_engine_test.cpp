/*
 * Exercises CedarEngine loading, removal and evaluation through a few helpers. policy() makes an
 * active record, and Ask holds a default request that each case edits. evaluate() takes a fresh
 * snapshot and decides against that snapshot's Cedar set or one the caller supplies. loaded()
 * checks that a snapshot's lookup, analysis, parsed policy and Cedar set agree. Taking a snapshot
 * publishes the loads made since the previous one, so where a test calls snapshot() decides what
 * each snapshot holds.
 */
#include "core/policy/cedar_engine.hpp"

#include <gtest/gtest.h>

#include "cedar/parser.hpp"
#include "core/policy/policy_selection.hpp"

namespace hm::policy {
namespace {

// The name is derived from the id, and every record starts active.
Policy policy(std::string id, std::string code) {
    Policy p;
    p.id = std::move(id);
    p.name = "name of " + p.id;
    p.code = std::move(code);
    p.active = true;
    return p;
}

// Creation is expected to succeed, and each test builds its own engine, so no state carries
// between tests.
std::shared_ptr<CedarEngine> engine() {
    auto created = CedarEngine::create();
    EXPECT_TRUE(created.has_value());
    return *created;
}

const json::Value kNull;
// kEmptyObject serves as an empty context for select_policies.
const json::Value kEmptyObject = json::Object{};

// The defaults describe User u1 reading Document doc with empty context and attributes; each case
// overrides only the fields it probes.
struct Ask {
    std::string principal_id = "u1", action_id = "read", resource_id = "doc";
    std::string principal_type = "User", action_type = "Action", resource_type = "Document";
    json::Value context = json::Object{};
    json::Value attributes = json::Object{};
};

// Because a snapshot is taken on every call, evaluation sees every load and removal made before
// it; set, when given, replaces the snapshot's own Cedar set.
Result<CedarDecision> evaluate(const CedarEngine& e, const Ask& ask, const cedar::PolicySet* set = nullptr) {
    const EvaluationRequest request{ask.principal_id, ask.action_id, ask.resource_id, ask.principal_type,
                                    ask.action_type,  ask.resource_type, ask.context, ask.attributes};
    const auto loaded = e.snapshot().value();
    return e.evaluate(*loaded, request, set != nullptr ? *set : loaded->policy_set());
}

// Every loaded policy is found by its id and, when active, is in the set.
std::size_t loaded(const CedarEngine& e) {
    const auto snapshot = e.snapshot().value();
    std::size_t active = 0;
    for (const LoadedPolicyPtr& p : snapshot->in_selection_order()) {
        EXPECT_EQ(snapshot->find(p->record.id), p);
        EXPECT_EQ(p->analysis.policy_id, p->record.id);
        EXPECT_EQ(p->parsed.id().str(), p->record.id);
        EXPECT_EQ(snapshot->policy_set().find(p->record.id) != nullptr, p->record.active);
        active += p->record.active ? 1 : 0;
    }
    // Inactive policies stay in the snapshot and its lookup but not in the Cedar set, so the
    // returned count includes them.
    EXPECT_EQ(snapshot->policy_set().size(), active);
    return snapshot->size();
}

TEST(CedarEngine, LoadingRefusalsLeaveTheEngineUnchanged) {
    auto e = engine();
    EXPECT_EQ(loaded(*e), 0u);

    auto syntax = e->add_policy(policy("bad", "permit(principal, action resource);"));
    ASSERT_FALSE(syntax.has_value());
    // Searching again from the second character finds nothing, so the prefix appears only once and
    // the message is not wrapped twice.
    EXPECT_TRUE(syntax.error().message().starts_with("Policy syntax error: "));
    EXPECT_EQ(syntax.error().message().find("Policy syntax error: ", 1), std::string::npos);

    // A malformed @obligate_max_items value is refused at load with the policy id in the message,
    // and the engine stays empty.
    auto obligation = e->add_policy(policy("p0", "@obligate_max_items(\"0\") permit(principal, action, resource);"));
    ASSERT_FALSE(obligation.has_value());
    EXPECT_NE(obligation.error().message().find("policy p0 rejected: malformed @obligate_max_items(\"0\")"),
              std::string::npos);
    EXPECT_EQ(loaded(*e), 0u);

    ASSERT_TRUE(e->add_policy(policy("p1", "permit(principal, action, resource);")).has_value());
    // A second p1 is refused although its text differs, and the message carries the duplicate-id
    // text under the syntax-error prefix.
    auto duplicate = e->add_policy(policy("p1", "forbid(principal, action, resource);"));
    ASSERT_FALSE(duplicate.has_value());
    EXPECT_EQ(duplicate.error().message(),
              "Policy syntax error: Failed to add policy to set: duplicate template or policy id `p1`");
    EXPECT_EQ(loaded(*e), 1u);
    // The first p1 is still the one loaded.
    EXPECT_FALSE(e->snapshot().value()->analysis("p1")->is_forbid);
}

TEST(CedarEngine, RemovalRebuildsTheSetFromTheOthers) {
    auto e = engine();
    ASSERT_TRUE(e->add_policy(policy("p1", R"(permit(principal == User::"u1", action, resource);)")).has_value());
    ASSERT_TRUE(e->add_policy(policy("p2", R"(permit(principal == User::"u2", action, resource);)")).has_value());
    ASSERT_TRUE(e->add_policy(policy("p3", R"(forbid(principal, action, resource);)")).has_value());
    // The forbid p3 matches every request and overrides p1's permit.
    EXPECT_EQ(evaluate(*e, Ask{})->decision, Decision::Deny);
    ASSERT_TRUE(e->remove_policy("p3"));
    EXPECT_EQ(loaded(*e), 2u);
    // CedarDecision compares the decision and the ids of the policies that determined it; with p3
    // gone, only p1 matches u1.
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Allow, {"p1"}}));
    Ask u2;
    u2.principal_id = "u2";
    // Removing p3 left p2 in the rebuilt set, so it now decides for u2.
    EXPECT_EQ(*evaluate(*e, u2), (CedarDecision{Decision::Allow, {"p2"}}));
}

// A removal reaches policies still waiting to be published, and frees the
// id: the same id loads again, and the new text is what is enforced.
TEST(CedarEngine, RemovalReachesUnpublishedLoadsAndFreesTheId) {
    const std::string forbid = R"(forbid(principal, action, resource);)";
    const std::string permit = R"(permit(principal, action, resource);)";
    auto e = engine();
    ASSERT_TRUE(e->add_policy(policy("open", permit)));
    ASSERT_EQ(loaded(*e), 1u);
    // Loaded since the last snapshot, then removed before any request.
    ASSERT_TRUE(e->add_policy(policy("x", forbid)));
    ASSERT_TRUE(e->remove_policy("x"));
    EXPECT_EQ(loaded(*e), 1u);
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Allow, {"open"}}));

    // Each round loads x with new text, evaluates (which publishes it), then removes it. The
    // decision follows the current text, so no earlier copy of x survives.
    for (const std::string& code : {forbid, permit, forbid}) {
        ASSERT_TRUE(e->add_policy(policy("x", code))) << code;
        EXPECT_EQ(evaluate(*e, Ask{})->decision, code == forbid ? Decision::Deny : Decision::Allow) << code;
        ASSERT_TRUE(e->remove_policy("x"));
    }
    EXPECT_EQ(loaded(*e), 1u);
    // Removing an id twice, or one never loaded, changes nothing.
    ASSERT_TRUE(e->remove_policy("x"));
    ASSERT_TRUE(e->remove_policy("never"));
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Allow, {"open"}}));
}

TEST(CedarEngine, FailClosedAfterAnAllow) {
    auto e = engine();
    // An empty engine denies with no determining policy.
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Deny, {}}));
    ASSERT_TRUE(e->add_policy(policy("P", "permit(principal, action, resource);")).has_value());
    ASSERT_TRUE(e->add_policy(policy("Q", "permit(principal, action, resource) when { principal.nope };")).has_value());
    // Q errors on a missing attribute; an erroring permit is left out, so P alone allows.
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Allow, {"P"}}));

    ASSERT_TRUE(e->add_policy(policy("F", "forbid(principal, action, resource) when { resource.nope };")).has_value());
    // An erroring forbid instead turns the result to Deny and is named as the reason.
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Deny, {"F"}}));

    // A policy the engine never analysed, in a set the caller built.
    cedar::PolicySet own;
    ASSERT_TRUE(own.add(*cedar::parse_policy("permit(principal, action, resource);", "ok")).has_value());
    ASSERT_TRUE(own.add(*cedar::parse_policy("permit(principal, action, resource) when { principal.x };",
                                             "we\"ird"))
                    .has_value());
    // Here the erroring permit, which the engine has no analysis for, gives Deny under its own id
    // although ok permits.
    EXPECT_EQ(*evaluate(*e, Ask{}, &own), (CedarDecision{Decision::Deny, {"we\"ird"}}));
}

TEST(CedarEngine, EvaluationFailuresInStepOrder) {
    auto e = engine();
    struct Case {
        Ask ask;
        std::string message;
    };
    Ask robot;
    robot.principal_type = "Robot";
    Ask same;
    same.resource_id = "u1";
    same.resource_type = "User";
    Ask bad_type;
    bad_type.principal_type = "two words";
    bad_type.context = json::Array{};
    Ask bad_action;
    bad_action.action_type = "two words";
    Ask array_context;
    array_context.context = json::Array{};
    Ask lower;
    // Lower-case agent is well-formed type text, so it fails conformance rather than parsing.
    lower.principal_type = "agent";
    // Cases are ordered by the step that refuses them: schema conformance, duplicate uids,
    // principal type text, action type text, then context. bad_type also carries an array context
    // yet reports the type error, so types are checked before context. The expected messages are
    // prefixes because more detail follows them.
    const Case cases[] = {
        {robot, "Cedar entity creation error: Failed to create entities collection: entity does not conform to the schema"},
        {lower, "Cedar entity creation error: Failed to create entities collection: entity does not conform to the schema"},
        {same, "Cedar entity creation error: Failed to create entities collection: duplicate entity entry `User::\"u1\"`"},
        {bad_type, "Cedar entity creation error: Principal entity creation failed: Cedar entity creation error: Invalid "
                   "entity type 'two words': "},
        {bad_action, "Cedar entity creation error: Invalid action type 'two words': "},
        {array_context, "Cedar policy evaluation error: Context creation error: "},
    };
    for (const Case& c : cases) {
        auto result = evaluate(*e, c.ask);
        ASSERT_FALSE(result.has_value()) << c.message;
        EXPECT_TRUE(result.error().message().starts_with(c.message)) << result.error().message();
    }
}

TEST(CedarEngine, AttributesReachCedarAndUndeclaredActionsEvaluate) {
    auto e = engine();
    // Action::"undeclared" is absent from the schema yet still evaluates. Neither the attributes
    // nor the context supply a port, so the 5432 that the when clause matches comes from the
    // engine's own Connect entity for db:5432.
    ASSERT_TRUE(e->add_policy(policy("agents", R"(permit(principal is Agent, action == Action::"undeclared", resource)
        when { principal.trust_level >= 3 && principal.capabilities.contains("x") && resource.port == 5432 };)"))
                    .has_value());
    Ask ask;
    ask.principal_type = "Agent";
    ask.principal_id = "a1";
    ask.action_id = "undeclared";
    ask.resource_type = "Connect";
    ask.resource_id = "db:5432";
    // The attributes reach the principal, since the when clause reads trust_level and capabilities
    // from it.
    ask.attributes = json::Object{{"trust_level", 3}, {"capabilities", json::Array{"x"}}};
    EXPECT_EQ(*evaluate(*e, ask), (CedarDecision{Decision::Allow, {"agents"}}));
    // With trust_level 2 the first test fails and && stops there, so the missing capabilities
    // never raise an error and the permit simply does not apply.
    ask.attributes = json::Object{{"trust_level", 2}};
    EXPECT_EQ(*evaluate(*e, ask), (CedarDecision{Decision::Deny, {}}));
}

TEST(CedarEngine, EveryTypeTheSchemaListsCanBeDecided) {
    auto e = engine();
    ASSERT_TRUE(e->add_policy(policy("p", "permit(principal, action, resource);")).has_value());
    // Covers 42 pairings, all sharing one context and attribute set; a pairing that fails to build
    // its entities shows as an error naming both types.
    for (const char* principal : {"User", "Agent", "Service", "Bot", "Group", "Role"}) {
        for (const char* resource : {"Intent", "IntentCategory", "API", "File", "Model", "Photo", "Connect"}) {
            Ask ask;
            ask.principal_type = principal;
            ask.resource_type = resource;
            ask.context = json::Object{{"api_name", "a"}, {"resource_name", "r"}, {"classification", "c"},
                                       {"model_max_tokens", 9}, {"tenant_id", "t"}};
            ask.attributes = json::Object{{"name", "n"}, {"owner", "o"}, {"trust_level", 2}, {"tenant_id", "t"}};
            auto decision = evaluate(*e, ask);
            ASSERT_TRUE(decision.has_value()) << principal << " " << resource << ": " << decision.error().message();
            EXPECT_EQ(decision->decision, Decision::Allow);
        }
    }
}

TEST(CedarEngine, PoliciesAreKnownByTheirIdsAsLoaded) {
    auto e = engine();
    // Ids with quotes, apostrophes and backslashes are used exactly as loaded, both in reasons and
    // in removal.
    ASSERT_TRUE(e->add_policy(policy("allow 'all'", "permit(principal, action, resource);")).has_value());
    ASSERT_TRUE(e->add_policy(policy("it's \\ \"odd\"", "forbid(principal, action, resource) when { context.x };"))
                    .has_value());
    // The erroring forbid is found under its own id and fails closed.
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Deny, {"it's \\ \"odd\""}}));
    ASSERT_TRUE(e->remove_policy("it's \\ \"odd\""));
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Allow, {"allow 'all'"}}));
}

TEST(CedarEngine, InactivePoliciesAreKeptButNeverEvaluated) {
    auto e = engine();
    Policy off = policy("off", "forbid(principal, action, resource);");
    off.active = false;
    ASSERT_TRUE(e->add_policy(off).has_value());
    ASSERT_TRUE(e->add_policy(policy("on", "permit(principal, action, resource);")).has_value());
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Allow, {"on"}}));
    // Selection also skips the inactive forbid, leaving only on.
    const Selection selected = select_policies(*e->snapshot().value(), {"u1", "read", "doc"}, json::Object{});
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front()->policy->record.id, "on");
    EXPECT_EQ(loaded(*e), 2u);
    // Its id is taken all the same.
    EXPECT_FALSE(e->add_policy(policy("off", "permit(principal, action, resource);")).has_value());
    // Removing another policy rebuilds the set without it.
    ASSERT_TRUE(e->remove_policy("on"));
    // With on removed, the rebuilt set holds no active policy; off stays out, so the result is
    // Deny with no reasons.
    EXPECT_EQ(*evaluate(*e, Ask{}), (CedarDecision{Decision::Deny, {}}));
}

TEST(CedarEngine, AnAbsentContextIsTheEmptyContext) {
    auto e = engine();
    ASSERT_TRUE(e->add_policy(policy("p", "permit(principal, action, resource);")).has_value());
    ASSERT_TRUE(e->add_policy(policy("f", "forbid(principal, action, resource) when { context.x };")).has_value());
    Ask ask;
    // A null context is taken as an empty object.
    ask.context = json::Value();
    // The forbid reads a missing context member: an error in a forbid fails closed.
    EXPECT_EQ(*evaluate(*e, ask), (CedarDecision{Decision::Deny, {"f"}}));
    // A string is not a valid context, so evaluation fails.
    ask.context = json::Value("text");
    EXPECT_FALSE(evaluate(*e, ask).has_value());
}

// A refused commit is returned as it came and leaves no trace: the id stays
// free and no snapshot ever holds the policy.
TEST(CedarEngine, APolicyWhoseCommitFailsIsNeverLoaded) {
    auto e = engine();
    int commits = 0;
    // Each lambda counts its calls, so commits shows how many loads reached the commit step.
    const auto refuse = [&]() -> Result<void> {
        ++commits;
        return std::unexpected(AuthzError(ErrorKind::EntityAlreadyExists, "p"));
    };
    const auto accept = [&]() -> Result<void> {
        ++commits;
        return {};
    };
    // The commit error comes back unchanged and nothing is loaded, so the id p stays free.
    const auto refused = e->add_policy(policy("p", "permit(principal, action, resource);"), refuse);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), AuthzError(ErrorKind::EntityAlreadyExists, "p"));
    EXPECT_EQ(loaded(*e), 0u);
    // A load the engine refuses never reaches the commit.
    EXPECT_FALSE(e->add_policy(policy("bad", "permit(principal"), accept).has_value());
    EXPECT_EQ(commits, 1);
    ASSERT_TRUE(e->add_policy(policy("p", "permit(principal, action, resource);"), accept).has_value());
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(loaded(*e), 1u);
    // A duplicate id is refused before the commit, so commits stays at two.
    EXPECT_FALSE(e->add_policy(policy("p", "permit(principal, action, resource);"), accept).has_value());
    EXPECT_EQ(commits, 2);
}

// Loads published in one batch give the snapshot that publishing each load
// gives: the same selection order, the same Cedar set, the same key numbers.
TEST(CedarEngine, OneBatchOfLoadsPublishesWhatLoadsOneByOneDo) {
    // Every third policy is a forbid reading context key k(i%5); the rest permit one of four users
    // and read two keys, so the policies share keys and principals in mixed patterns.
    const auto code = [](int i) {
        return i % 3 == 0 ? "forbid(principal, action, resource) when { context.k" + std::to_string(i % 5) + " };"
                          : "permit(principal == User::\"u" + std::to_string(i % 4) +
                                "\", action, resource) when { context.k" + std::to_string(i % 7) + " && context.k" +
                                std::to_string(i % 2) + " };";
    };
    auto each = engine();
    auto batch = engine();
    for (int i = 0; i < 60; ++i) {
        std::string id = "p";
        // 37 and 60 share no factor, so (i*37)%60 gives all sixty ids once, in scrambled order;
        // for example, i=1 gives p37 and i=2 gives p14.
        id += std::to_string((i * 37) % 60);
        ASSERT_TRUE(each->add_policy(policy(id, code(i))).has_value());
        // Taking a snapshot after each load publishes that load alone.
        ASSERT_EQ(each->snapshot().value()->size(), static_cast<std::size_t>(i + 1));
        ASSERT_TRUE(batch->add_policy(policy(id, code(i))).has_value());
        // Half of the batch's loads are published half way.
        if (i == 29) {
            // batch takes a snapshot only here and at the end, so its loads publish in two batches
            // of 30.
            ASSERT_EQ(batch->snapshot().value()->size(), 30u);
        }
    }
    const auto a = each->snapshot().value();
    const auto b = batch->snapshot().value();
    ASSERT_EQ(loaded(*batch), 60u);
    std::vector<std::string> order_a, order_b;
    for (const LoadedPolicyPtr& p : a->in_selection_order()) order_a.push_back(p->record.id);
    for (const LoadedPolicyPtr& p : b->in_selection_order()) order_b.push_back(p->record.id);
    EXPECT_EQ(order_b, order_a);
    // Both snapshots must number the context keys identically and order the Cedar set the same
    // way.
    EXPECT_EQ(*b->context_key_numbers(), *a->context_key_numbers());
    for (std::size_t i = 0; i < a->policy_set().size(); ++i)
        EXPECT_EQ(b->policy_set().policies()[i]->id(), a->policy_set().policies()[i]->id());
    json::Object context;
    // Only k0, k1 and k3 are present, so the policies selected differ by which keys they read.
    for (const char* key : {"k0", "k1", "k3"}) context.append_unique(key, json::Value(true));
    const json::Value ctx(std::move(context));
    for (const char* user : {"u0", "u1", "u2", "u3"}) {
        const Selection sa = select_policies(*a, {user, "read", "doc"}, ctx);
        const Selection sb = select_policies(*b, {user, "read", "doc"}, ctx);
        ASSERT_EQ(sa.size(), sb.size()) << user;
        for (std::size_t i = 0; i < sa.size(); ++i) EXPECT_EQ(sa[i]->policy->record.id, sb[i]->policy->record.id);
    }
}

// A removal numbers the context keys anew: the table holds only the keys of
// the policies left, and selection by key still works.
TEST(CedarEngine, RemovalKeepsOnlyTheContextKeysStillRead) {
    auto e = engine();
    // b reads context keys b and c and a reads key a, which gives three numbered keys.
    ASSERT_TRUE(e->add_policy(policy("b", "permit(principal, action, resource) when { context.b && context.c };")));
    ASSERT_TRUE(e->add_policy(policy("a", "permit(principal, action, resource) when { context.a };")));
    EXPECT_EQ(e->snapshot().value()->context_key_numbers()->size(), 3u);
    ASSERT_TRUE(e->remove_policy("b"));
    const auto after = e->snapshot().value();
    ASSERT_EQ(after->context_key_numbers()->size(), 1u);
    EXPECT_TRUE(after->context_key_numbers()->contains("a"));
    json::Object with_a;
    with_a.append_unique("a", json::Value(true));
    // With a present, policy a is selected; with an empty context nothing is, so selection drops
    // policies whose context keys are absent.
    EXPECT_EQ(select_policies(*after, {"u1", "read", "doc"}, json::Value(std::move(with_a))).size(), 1u);
    EXPECT_EQ(select_policies(*after, {"u1", "read", "doc"}, kEmptyObject).size(), 0u);
}

}  // namespace
}  // namespace hm::policy
