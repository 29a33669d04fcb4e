/*
 * Exercises InMemoryAgentStore through its public calls: creating, reading, updating, deleting and
 * listing agents, and finding one agent by slug within a tenant. The helpers build minimal agents,
 * sort ids so listings compare in any order, and change a stored agent by reading a copy, editing
 * it and writing it back. The slug tests fix which of several same-slug agents a lookup returns:
 * the earliest created one that still matches. An agent that is deleted and created again goes to
 * the end. Other tests check exact text matching, the errors reported, and that the store hands
 * out independent copies.
 */
#include "core/storage/in_memory_agent_store.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/tenant.hpp"

namespace hm::storage {
namespace {

// A second, parsable tenant id, used to place agents outside the default tenant that most lookups
// query.
const Uuid kOtherTenant = Uuid::parse("6f1c1a52-3c2e-4b1e-9d64-1a2b3c4d5e6f").value();

// Builds an agent with only the fields the lookups use, and derives the name from the id (id "a1"
// gives "agent a1"). With no tenant_id given, the agent is found under DEFAULT_TENANT_ID, as agent
// a1 in the slug test shows.
Agent agent(std::string id, std::string slug, std::optional<std::string> tenant_id = std::nullopt) {
    Agent a;
    a.id = std::move(id);
    a.slug = std::move(slug);
    a.name = "agent " + a.id;
    a.tenant_id = std::move(tenant_id);
    return a;
}

// Sorting lets a listing be compared with an expected vector whatever order the store lists in.
std::vector<std::string> sorted_ids(const std::vector<Agent>& agents) {
    std::vector<std::string> ids;
    for (const Agent& a : agents) ids.push_back(a.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Replaces the stored agent with a copy changed by `change`; whether the store took it.
template <typename Change>
bool update(InMemoryAgentStore& store, const std::string& id, Change change) {
    // A missing id yields an empty optional, so the helper reports false without writing anything.
    auto stored = store.get_agent(id).value();
    if (!stored) return false;
    change(*stored);
    // The whole edited copy is written back, so this returns true only when the store accepted the
    // replacement.
    return store.update_agent(*stored).has_value();
}

TEST(TrustState, TextForms) {
    EXPECT_EQ(trust_state_text(TrustState::Unverified), "unverified");
    EXPECT_EQ(trust_state_text(TrustState::Trusted), "trusted");
    EXPECT_EQ(trust_state_text(TrustState::Quarantined), "quarantined");
    EXPECT_EQ(trust_state_text(TrustState::Revoked), "revoked");
}

TEST(AgentStore, FindsBySlugWithinTheTenant) {
    InMemoryAgentStore store;
    // The four agents cover an unset tenant (a1), the other tenant (a2), tenant text that is not a
    // uuid (a3) and an upper-case slug (a4).
    for (Agent a : {agent("a1", "helper"), agent("a2", "helper", kOtherTenant.to_string()),
                    agent("a3", "broken", "not-a-uuid"), agent("a4", "Mixed")})
        ASSERT_TRUE(store.create_agent(std::move(a)).has_value());

    struct Case {
        const char* slug;
        Uuid tenant;
        std::optional<std::string> expected_id;
    };
    // A nil Uuid{} tenant matches none of the agents. The leading space in " helper" is not
    // trimmed, so that slug finds nothing.
    const Case cases[] = {
        {"helper", DEFAULT_TENANT_ID, "a1"},
        {"helper", kOtherTenant, "a2"},
        {"helper", Uuid{}, std::nullopt},
        {"broken", DEFAULT_TENANT_ID, std::nullopt},  // unparsable tenant: in no tenant
        {"mixed", DEFAULT_TENANT_ID, std::nullopt},   // slugs are case-sensitive
        {"Mixed", DEFAULT_TENANT_ID, "a4"},
        {" helper", DEFAULT_TENANT_ID, std::nullopt},
    };
    for (const Case& c : cases) {
        auto found = store.find_agent_by_slug(c.slug, c.tenant).value();
        // Mapping a hit to its id lets a miss compare as nullopt, and the streamed slug names the
        // failing case.
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected_id) << c.slug;
    }
}

// Eleven agents of one tenant share a slug, created out of id order and among
// agents the lookup must pass over; each step changes the store, then the slug
// must name the earliest created of them that still matches.
TEST(AgentStore, SharedSlugFindsTheFirstStored) {
    // h00 shares the slug but lives in the other tenant, and each helper is followed by an
    // "-other" agent with slug "other". A lookup must skip both kinds, and h07 is the first
    // matching agent created.
    InMemoryAgentStore store;
    ASSERT_TRUE(store.create_agent(agent("h00", "helper", kOtherTenant.to_string())).has_value());
    const std::vector<std::string> created = {"h07", "h03", "h11", "h01", "h09", "h05",
                                              "h10", "h02", "h08", "h04", "h06"};
    for (const std::string& id : created) {
        ASSERT_TRUE(store.create_agent(agent(id, "helper")).has_value());
        ASSERT_TRUE(store.create_agent(agent(id + "-other", "other")).has_value());
    }

    struct Step {
        const char* what;
        std::function<bool(InMemoryAgentStore&)> change;  // whether the store took it
        const char* expected_id;
    };
    // Trace: revoking h07 does not filter it out. Deleting it moves the answer to h03 (second
    // created). Recreating h07 puts it last, so h03 still wins. Renaming h03 gives h11, and
    // restoring the slug gives h03 again, so the place comes from creation, not from the last
    // update. Moving h03 to the other tenant gives h11. Deleting the rest leaves only h07 in the
    // default tenant.
    const Step steps[] = {
        {"as created", [](InMemoryAgentStore&) { return true; }, "h07"},
        {"the first revoked keeps its place",
         [](InMemoryAgentStore& s) {
             return update(s, "h07", [](Agent& a) { a.trust_state = TrustState::Revoked; });
         },
         "h07"},
        {"the first deleted", [](InMemoryAgentStore& s) { return s.delete_agent("h07").value(); }, "h03"},
        {"a deleted id created again comes last",
         [](InMemoryAgentStore& s) { return s.create_agent(agent("h07", "helper")).has_value(); }, "h03"},
        {"the first given another slug",
         [](InMemoryAgentStore& s) { return update(s, "h03", [](Agent& a) { a.slug = "other"; }); }, "h11"},
        {"given the slug back, it has its place again",
         [](InMemoryAgentStore& s) { return update(s, "h03", [](Agent& a) { a.slug = "helper"; }); }, "h03"},
        {"the first moved to another tenant",
         [](InMemoryAgentStore& s) {
             return update(s, "h03", [](Agent& a) { a.tenant_id = kOtherTenant.to_string(); });
         },
         "h11"},
        {"every other deleted",
         [&](InMemoryAgentStore& s) {
             // The first delete that reports false ends the loop with false, and the ASSERT in the
             // step loop then stops the test.
             for (const std::string& id : created)
                 if (id != "h07" && id != "h03" && !s.delete_agent(id).value()) return false;
             return true;
         },
         "h07"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.change(store)) << step.what;
        auto found = store.find_agent_by_slug("helper", DEFAULT_TENANT_ID).value();
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, step.expected_id) << step.what;
    }
    // The other tenant now holds h00 and h03, and h00 was created first.
    EXPECT_EQ(store.find_agent_by_slug("helper", kOtherTenant).value()->id, "h00");
}

// Agents that share a slug, created ("+id") and deleted ("-id") in turn. A
// deleted agent created again must come after every agent that outlived it,
// however few are left: its place may not be taken from how many remain.
TEST(AgentStore, SharedSlugCreatedAgainAfterDeletesComesLast) {
    // Traces: in case one, c and the recreated a remain, and c survived, so c wins. In case two, d
    // is the only survivor of the first round, so it beats c, b and a. In case three, c is deleted
    // last, leaving b and a in the order they were created again, so b wins.
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        std::optional<std::string> expected_id;
    };
    const Case cases[] = {
        {"two deleted before it, one created again", {"+a", "+b", "+c", "-a", "-b", "+a"}, "c"},
        {"all before it deleted, created again in reverse",
         {"+a", "+b", "+c", "+d", "-a", "-b", "-c", "+c", "+b", "+a"},
         "d"},
        {"its survivor deleted too, the created again keep their new order",
         {"+a", "+b", "+c", "-a", "-b", "+b", "+a", "-c"},
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InMemoryAgentStore store;
        for (const std::string& step : c.steps) {
            // The first character gives the operation and the rest is the id, so "+a" creates "a".
            const std::string id = step.substr(1);
            const bool taken = step.front() == '+' ? store.create_agent(agent(id, "helper")).has_value()
                                                   : store.delete_agent(id).value();
            ASSERT_TRUE(taken) << step;
        }
        auto found = store.find_agent_by_slug("helper", DEFAULT_TENANT_ID).value();
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected_id);
    }
}

// Owner and tenant text are compared byte for byte. "Alice" does not match "alice", and agents
// with no tenant text are not listed under "default".
TEST(AgentStore, ListsByOwnerAndTenantTextExactly) {
    InMemoryAgentStore store;
    Agent owned = agent("a1", "s1", "default");
    owned.owner = "alice";
    Agent other = agent("a2", "s2");
    other.owner = "Alice";
    ASSERT_TRUE(store.create_agent(owned).has_value());
    ASSERT_TRUE(store.create_agent(other).has_value());
    ASSERT_TRUE(store.create_agent(agent("a3", "s3")).has_value());

    EXPECT_EQ(sorted_ids(store.list_agents_by_owner("alice").value()), std::vector<std::string>{"a1"});
    EXPECT_EQ(sorted_ids(store.list_agents_by_tenant_id("default").value()), std::vector<std::string>{"a1"});
    EXPECT_EQ(sorted_ids(store.list_agents().value()), (std::vector<std::string>{"a1", "a2", "a3"}));
}

// Updating a missing id fails with EntityNotFound and creates nothing. Deleting a missing id
// returns false rather than an error. A duplicate create fails with the detail prefixed by "Entity
// already exists: " and keeps the first record's slug.
TEST(AgentStore, CreateUpdateDeleteReportTheirErrors) {
    InMemoryAgentStore store;
    auto missing = store.update_agent(agent("a1", "s"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), AuthzError(ErrorKind::EntityNotFound, "Agent 'a1' not found"));
    EXPECT_TRUE(store.list_agents().value().empty());
    EXPECT_FALSE(store.delete_agent("a1").value());

    ASSERT_TRUE(store.create_agent(agent("a1", "first")).has_value());
    auto again = store.create_agent(agent("a1", "second"));
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message(), "Entity already exists: Agent 'a1' already exists");
    EXPECT_EQ(store.get_agent("a1").value()->slug, "first");

    Agent quarantined = agent("a1", "first");
    quarantined.trust_state = TrustState::Quarantined;
    ASSERT_TRUE(store.update_agent(quarantined).has_value());
    EXPECT_EQ(store.get_agent("a1").value()->trust_state, TrustState::Quarantined);
    EXPECT_TRUE(store.agent_exists("a1").value());
    EXPECT_TRUE(store.delete_agent("a1").value());
    EXPECT_FALSE(store.agent_exists("a1").value());
}

// Every optional and nested field is set, so the equality at the first read shows all of them
// survive the round trip. Editing the copy's nested argument rules and metadata must then leave
// the stored agent equal to the original.
TEST(AgentStore, CopiesCarryEveryFieldAndDoNotAlias) {
    InMemoryAgentStore store;
    Agent full = agent("a1", "s", "default");
    full.capabilities = {"read"};
    full.allowed_tools = {"search"};
    full.metadata = json::Object{{"k", json::Value(1)}};
    full.credentials = {{"api_key", std::nullopt, "secret"}};
    full.delegation_policy.emplace().allowed_delegates = {"b"};
    AgentToolGrant& grant = full.tool_grants.emplace_back();
    grant.tool = "search";
    grant.argument_rules = {{"q", ".*", std::nullopt}};
    grant.requires_approval = true;
    full.authority_class = "Privileged";
    full.max_tokens = 1000;
    full.greenfield_intent_enforcement = true;
    ASSERT_TRUE(store.create_agent(full).has_value());

    auto copy = store.get_agent("a1").value();
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, full);
    copy->tool_grants.front().argument_rules.clear();
    copy->metadata.as_object().set("k", json::Value(2));
    EXPECT_EQ(store.get_agent("a1").value(), full);
}

}  // namespace
}  // namespace hm::storage
