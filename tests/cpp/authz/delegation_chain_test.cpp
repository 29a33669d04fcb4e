/*
 * Tests two delegation-chain helpers. session_ancestry walks parent_session_id links through a
 * session store, and goal_context turns the goal reachable from a request into JSON facts.
 * SessionChain checks how a walk ends: an empty, non-string or missing parent, a cycle, or the
 * kMaxSessionChain bound. GoalFacts checks which goal is chosen, which fields appear, the agent
 * check, and caching in GoalCache.
 */
#include "core/authz/delegation_chain.hpp"

#include <gtest/gtest.h>

#include "core/json/write.hpp"
#include "core/storage/in_memory_goal_store.hpp"
#include "core/storage/in_memory_session_store.hpp"

namespace hm::authz {
namespace {

using Texts = std::vector<std::string>;

Session session(std::string id, json::Value parent = json::Value(), std::string agent_id = "a-1") {
    Session s;
    s.id = std::move(id);
    s.agent_id = std::move(agent_id);
    // A null parent leaves context unset, so the session has no parent_session_id key at all.
    if (!parent.is_null()) s.context = json::Object{{"parent_session_id", std::move(parent)}};
    return s;
}

class SessionChain : public ::testing::Test {
protected:
    void add(Session s) { ASSERT_TRUE(sessions.create_session(std::move(s))); }
    Texts ancestry(std::string_view start) {
        Texts ids;
        // The returned sessions are reduced to their ids so whole chains compare as vectors.
        for (const Session& s : session_ancestry(sessions, start)) ids.push_back(s.id);
        return ids;
    }
    storage::InMemorySessionStore sessions;
};

TEST_F(SessionChain, FollowsParentsUntilTheLinkEnds) {
    // s3's parent is an empty string, n1's is the number 7, and m1's names no stored session. Each
    // of these ends the walk after the current session, and an unknown start gives an empty chain.
    add(session("s1", "s2"));
    add(session("s2", "s3"));
    add(session("s3", ""));
    add(session("n1", 7));
    add(session("m1", "missing"));
    EXPECT_EQ(ancestry("s1"), (Texts{"s1", "s2", "s3"}));
    EXPECT_EQ(ancestry("n1"), (Texts{"n1"}));
    EXPECT_EQ(ancestry("m1"), (Texts{"m1"}));
    EXPECT_EQ(ancestry("nowhere"), Texts{});
}

TEST_F(SessionChain, CyclesStopAtTheFirstRepeat) {
    // A walk stops before revisiting an id. x→y→x gives x,y, and p→q→r→q gives p,q,r.
    add(session("self", "self"));
    add(session("x", "y"));
    add(session("y", "x"));
    add(session("p", "q"));
    add(session("q", "r"));
    add(session("r", "q"));
    EXPECT_EQ(ancestry("self"), (Texts{"self"}));
    EXPECT_EQ(ancestry("x"), (Texts{"x", "y"}));
    EXPECT_EQ(ancestry("p"), (Texts{"p", "q", "r"}));
}

TEST_F(SessionChain, IsBoundedToSixteenSessions) {
    Texts all;
    // Builds twenty sessions s0→s1→…→s19, and s19 has no parent. The walk from s0 must stop after
    // sixteen, at s15.
    for (int i = 0; i < 20; ++i) {
        all.push_back("s" + std::to_string(i));
        add(session(all.back(), i < 19 ? json::Value("s" + std::to_string(i + 1)) : json::Value()));
    }
    const Texts chain = ancestry("s0");
    ASSERT_EQ(chain.size(), kMaxSessionChain);
    EXPECT_EQ(chain, Texts(all.begin(), all.begin() + 16));
}

// max_actions defaults to 10, and nullopt keeps goal_max_actions out of the facts. The two
// categories are expected to serialize as research and custom:triage.
Goal goal(std::string id, std::string agent_id, std::optional<std::uint32_t> max_actions = 10) {
    Goal g;
    g.id = std::move(id);
    g.agent_id = std::move(agent_id);
    g.max_actions = max_actions;
    g.allowed_intent_categories = {IntentCategory::Kind::Research, IntentCategory::custom("triage")};
    return g;
}

class GoalFacts : public ::testing::Test {
protected:
    GoalFacts() {
        request.principal = R"(Agent::"a-1")";
        request.action = "read";
        request.resource = "doc";
    }
    std::string facts(bool suppress = false) {
        // suppress is passed straight through. The tests show that it removes goal_action_count.
        return json::to_string(goal_context({sessions, goals, cache}, request, suppress));
    }
    storage::InMemorySessionStore sessions;
    storage::InMemoryGoalStore goals;
    GoalCache cache;
    AuthorizationRequest request;
};

TEST_F(GoalFacts, GoalChoiceAndMembers) {
    ASSERT_TRUE(goals.create_goal(goal("g-root", "a-1")));
    ASSERT_TRUE(goals.create_goal(goal("g-intent", "a-1", std::nullopt)));
    ASSERT_TRUE(goals.create_goal(goal("g-ctx", "a-1")));
    Session child = session("child", "root");
    child.goal_id = "g-child";  // only the root's goal counts
    child.action_count = 1;
    Session root = session("root");
    root.goal_id = "g-root";
    root.action_count = 4;
    ASSERT_TRUE(sessions.create_session(child));
    ASSERT_TRUE(sessions.create_session(root));

    // The chain child→root leads to g-root, giving max 10 and root's action_count of 4. So the
    // session's root goal wins over the intent's g-intent and the context's g-ctx.
    const std::string all = R"({"allowed_intent_categories":["research","custom:triage"],"goal_max_actions":10,)"
                            R"("goal_action_count":4})";
    request.session_id = "child";
    request.intent = IntentDeclaration{};
    request.intent->goal_id = "g-intent";
    request.context = json::Object{{"goal_id", "g-ctx"}};
    EXPECT_EQ(facts(), all);
    EXPECT_EQ(facts(true), R"({"allowed_intent_categories":["research","custom:triage"],"goal_max_actions":10})");

    // Without a session, the intent's g-intent is chosen. It has no max_actions, so only the
    // categories remain.
    request.session_id.reset();
    EXPECT_EQ(facts(), R"({"allowed_intent_categories":["research","custom:triage"]})");
    // With no intent either, the context's g-ctx supplies the categories and max 10, but no action
    // count.
    request.intent.reset();
    EXPECT_EQ(facts(), R"({"allowed_intent_categories":["research","custom:triage"],"goal_max_actions":10})");
    // A goal_id of 129 characters and an empty goal_id both yield an empty object.
    request.context = json::Object{{"goal_id", std::string(129, 'g')}};
    EXPECT_EQ(facts(), "{}");
    request.context = json::Object{{"goal_id", ""}};
    EXPECT_EQ(facts(), "{}");
}

TEST_F(GoalFacts, AGoalOfAnotherAgentAppliesOnlyThroughTheRootSession) {
    ASSERT_TRUE(goals.create_goal(goal("g-b", "a-2")));
    // g-b belongs to agent a-2, but the principal is Agent a-1, so naming g-b in the context
    // yields nothing.
    request.context = json::Object{{"goal_id", "g-b"}};
    EXPECT_EQ(facts(), "{}");

    Session root = session("root", json::Value(), "a-2");
    root.goal_id = "g-b";
    ASSERT_TRUE(sessions.create_session(root));
    // When g-b is reached through a root session, it applies despite the agent mismatch.
    // action_count defaults to 0.
    request.session_id = "root";
    EXPECT_EQ(facts(), R"({"allowed_intent_categories":["research","custom:triage"],"goal_max_actions":10,)"
                       R"("goal_action_count":0})");
    // Even a user principal still gets the root session's goal facts.
    request.principal = R"(User::"u")";
    EXPECT_NE(facts(), "{}");
}

TEST_F(GoalFacts, AFetchedGoalIsServedFromTheCache) {
    ASSERT_TRUE(goals.create_goal(goal("g", "a-1")));
    request.context = json::Object{{"goal_id", "g"}};
    const std::string before = facts();
    // The goal is updated and then deleted in the store, yet the facts stay equal to the first
    // result. So the first fetch is being served from cache.
    ASSERT_TRUE(goals.update_goal(goal("g", "a-1", 99)));
    EXPECT_EQ(facts(), before);
    ASSERT_TRUE(goals.delete_goal("g"));
    EXPECT_EQ(facts(), before);
    // An id that was never stored still gives empty facts.
    request.context = json::Object{{"goal_id", "unknown"}};
    EXPECT_EQ(facts(), "{}");
}

}  // namespace
}  // namespace hm::authz
