/*
 * Tests agent principal resolution. It covers UUID parsing with trimming and the accepted
 * spellings, the parsing of principal strings into agent ids and event ids, the outcomes of
 * resolve_agent_principal over an in-memory store and cache, and resolve_agent_uuids. The
 * AgentStep fixture keeps one store and one cache for a whole test. Earlier calls therefore fill
 * the cache that later slug lookups depend on, and the order of calls inside a test matters.
 */
#include "core/authz/agent_resolution.hpp"

#include <gtest/gtest.h>

#include "core/authz/principal.hpp"
#include "core/authz/uuid_text.hpp"
#include "core/models/tenant.hpp"
#include "core/storage/in_memory_agent_store.hpp"

namespace hm::authz {
namespace {

constexpr std::string_view kTenantText = "6f1c1a52-3c2e-4b1e-9d64-1a2b3c4d5e6f";
// Parsed form of kTenantText, so a test can compare the text a request carries with the Uuid the
// resolver returns.
const Uuid kTenant = Uuid::parse(kTenantText).value();
constexpr std::string_view kAgentUuid = "0b6c2f8e-8d1a-4f7e-9a51-3d2c1b0a9f8e";

// Agents default to Trusted with no tenant; the name is derived from the id, so only the id and
// slug need choosing.
Agent agent(std::string id, std::string slug, TrustState state = TrustState::Trusted,
            std::optional<std::string> tenant_id = std::nullopt) {
    Agent a;
    a.id = std::move(id);
    a.slug = std::move(slug);
    a.name = "agent " + a.id;
    a.trust_state = state;
    a.tenant_id = std::move(tenant_id);
    return a;
}

// Action and resource are fixed; only the principal and the optional tenant vary between cases.
AuthorizationRequest request_for(std::string principal, std::optional<std::string> tenant = std::nullopt) {
    AuthorizationRequest r;
    r.principal = std::move(principal);
    r.action = "read";
    r.resource = "doc";
    r.tenant_id = std::move(tenant);
    return r;
}

TEST(UuidText, ParseUuidTrimmed) {
    const Uuid id = Uuid::parse(kAgentUuid).value();
    const struct {
        std::string text;
        std::optional<Uuid> expected;
    } cases[] = {
        {"  default ", DEFAULT_TENANT_ID},
        {"Default", std::nullopt},
        {"", std::nullopt},
        {" \t", std::nullopt},
        {std::string(" ") + std::string(kAgentUuid) + "\n", id},
        {"{" + std::string(kAgentUuid) + "}", id},
        {"urn:uuid:" + std::string(kAgentUuid), id},
        {"0b6c2f8e8d1a4f7e9a513d2c1b0a9f8e", id},
        {"not-a-uuid", std::nullopt},
    };
    // The cases show that "default" is accepted after trimming but only in lower case, mapping to
    // DEFAULT_TENANT_ID. Braces, a urn:uuid: prefix, undashed hex and surrounding whitespace are
    // all accepted, while empty or blank text is refused.
    for (const auto& c : cases) EXPECT_EQ(parse_uuid_trimmed(c.text), c.expected) << c.text;
}

TEST(Principal, ReferenceIdsAndEventAgentIds) {
    const struct {
        std::string_view principal;
        std::optional<std::string_view> agent_id;
        std::string agent_event_id;
    } cases[] = {
        {R"(Agent::"a-1")", "a-1", "a-1"},
        {R"(Agent::"")", "", ""},
        {R"(Agent::"a\b")", R"(a\b)", R"(a\b)"},
        {R"(Agent::")", std::nullopt, R"(agent:)"},
        {R"(User::"alice")", std::nullopt, "user:alice"},
        {R"(SERVICE::"billing")", std::nullopt, "service:billing"},
        {R"(Ns::Team::"t1"")", std::nullopt, "team:t1"},
        {"bob", std::nullopt, "principal:bob"},
        {"User::alice", std::nullopt, "principal:User::alice"},
    };
    // parse_agent_principal returns the quoted id verbatim, backslash included, only for a closed
    // Agent::"..." form. principal_agent_id returns the agent id itself, otherwise the lowercased
    // type and the id, e.g. SERVICE::"billing" gives service:billing. Text without the quoted form
    // gets a "principal:" prefix.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_agent_principal(c.principal), c.agent_id) << c.principal;
        EXPECT_EQ(principal_agent_id(c.principal), c.agent_event_id) << c.principal;
    }
    // An empty quoted user id is accepted; an unterminated quote is not.
    EXPECT_EQ(parse_user_principal(R"(User::"")"), "");
    EXPECT_EQ(parse_user_principal(R"(User::")"), std::nullopt);
}

// The agent step with a fresh cache over one store, as the road runs it.
class AgentStep : public ::testing::Test {
protected:
    // allow_unregistered defaults to true, the permissive setting; cases below pass false to check
    // the strict one.
    std::expected<AgentOutcome, EarlyDenial> run(const AuthorizationRequest& r, bool allow_unregistered = true) {
        return resolve_agent_principal({store, cache}, r, allow_unregistered);
    }
    // Flattens an outcome into one comparable string: "deny:" plus the denial code, "resolved:"
    // plus the agent id, "no_agent", or "unresolved".
    std::string outcome_name(const std::expected<AgentOutcome, EarlyDenial>& out) {
        if (!out) return std::string("deny:") + std::string(out.error().code);
        if (const Agent* a = resolved_agent(*out)) return "resolved:" + a->id;
        return std::holds_alternative<NoAgent>(*out) ? "no_agent" : "unresolved";
    }
    storage::InMemoryAgentStore store;
    AgentCache cache;
};

TEST_F(AgentStep, OutcomesBySwitchAndRecord) {
    ASSERT_TRUE(store.create_agent(agent("a-1", "helper")));
    ASSERT_TRUE(store.create_agent(agent("q-1", "quarantined", TrustState::Quarantined)));
    ASSERT_TRUE(store.create_agent(agent(std::string(kAgentUuid), "uuid-agent")));
    ASSERT_TRUE(store.create_agent(agent("", "empty-id")));
    const struct {
        std::string principal;
        bool allow;
        std::string expected;
    } cases[] = {
        {R"(Agent::"a-1")", true, "resolved:a-1"},
        {R"(Agent::"nobody")", true, "unresolved"},
        {R"(User::"u1")", true, "no_agent"},
        {"bare-id", true, "no_agent"},
        {R"(Agent::"q-1")", true, "deny:agent_not_trusted"},
        // An id that is not a UUID is refused before any lookup without the switch.
        {R"(Agent::"a-1")", false, "deny:agent_not_resolved"},
        {R"(Agent::")" + std::string(kAgentUuid) + "\"", false, "resolved:" + std::string(kAgentUuid)},
        {"bare-id", false, "deny:agent_not_resolved"},
        {R"(User::"u1")", false, "no_agent"},
        // An id a checked reference may not hold still resolves through the store.
        {R"(Agent::"")", true, "resolved:"},
        {R"(Agent::"x\y")", true, "unresolved"},
        {R"(Agent::"x\y")", false, "deny:agent_not_resolved"},
    };
    // With the switch off, a stored agent with a non-UUID id such as a-1 is denied, while the
    // stored UUID agent resolves. Non-agent principals give no_agent under either setting.
    for (const auto& c : cases)
        EXPECT_EQ(outcome_name(run(request_for(c.principal), c.allow)), c.expected) << c.principal << " " << c.allow;
}

TEST_F(AgentStep, NotTrustedDenialNamesTheRecord) {
    ASSERT_TRUE(store.create_agent(agent("u-1", "u", TrustState::Unverified)));
    const auto out = run(request_for(R"(Agent::"u-1")"));
    ASSERT_FALSE(out);
    // The denial carries three strings: a message naming the agent and its trust state, a detail,
    // and a code. Compared whole, so a change to any wording fails here.
    EXPECT_EQ(out.error(),
              (EarlyDenial{"Agent 'u-1' has trust state 'unverified' \u2014 only trusted agents may be authorized",
                           "unverified", "agent_not_trusted"}));
    const auto unresolved = run(request_for(R"(Agent::"x")"), false);
    ASSERT_FALSE(unresolved);
    // A request with the switch off gets agent_not_resolved, with "not_trusted" as its detail.
    EXPECT_EQ(unresolved.error(),
              (EarlyDenial{"Authorization denied: the agent principal does not resolve to a registered agent",
                           "not_trusted", "agent_not_resolved"}));
}

TEST_F(AgentStep, SlugScanNeedsOneCachedMatchThatTheStoreStillHolds) {
    ASSERT_TRUE(store.create_agent(agent("a-1", "shared")));
    ASSERT_TRUE(store.create_agent(agent("a-2", "solo")));
    // Slugs are only known once their agents were resolved by id.
    EXPECT_EQ(outcome_name(run(request_for(R"(Agent::"solo")"))), "unresolved");
    ASSERT_EQ(outcome_name(run(request_for(R"(Agent::"a-2")"))), "resolved:a-2");
    // After a-2 was resolved by id, its slug "solo" is found in the cache and checked against the
    // store.
    EXPECT_EQ(outcome_name(run(request_for(R"(Agent::"solo")"))), "resolved:a-2");

    ASSERT_EQ(outcome_name(run(request_for(R"(Agent::"a-1")"))), "resolved:a-1");
    // A second cached agent with the slug "shared" makes the slug ambiguous, so the lookup gives
    // unresolved rather than picking one.
    cache.write([](auto& agents) { agents.insert_or_assign("a-3", agent("a-3", "shared")); });
    EXPECT_EQ(outcome_name(run(request_for(R"(Agent::"shared")"))), "unresolved");

    ASSERT_TRUE(store.delete_agent("a-2"));
    // The cache still holds a-2, but the store no longer does, so its slug stops resolving.
    EXPECT_EQ(outcome_name(run(request_for(R"(Agent::"solo")"))), "unresolved");
}

TEST_F(AgentStep, ResolutionRefreshesTheCachedCopy) {
    ASSERT_TRUE(store.create_agent(agent("a-1", "helper")));
    ASSERT_EQ(outcome_name(run(request_for(R"(Agent::"a-1")"))), "resolved:a-1");
    Agent changed = agent("a-1", "helper", TrustState::Revoked);
    ASSERT_TRUE(store.update_agent(changed));
    // Resolution rereads the store and overwrites the cached copy, so the revoked state is
    // enforced at once and kept in the cache.
    EXPECT_EQ(outcome_name(run(request_for(R"(Agent::"a-1")"))), "deny:agent_not_trusted");
    EXPECT_EQ(cache.read([](const auto& agents) { return agents.at("a-1").trust_state; }), TrustState::Revoked);
}

TEST_F(AgentStep, RequestTenantBindsTheRecord) {
    const std::string tenant(kTenantText);
    ASSERT_TRUE(store.create_agent(agent("mine", "m", TrustState::Trusted, tenant)));
    ASSERT_TRUE(store.create_agent(agent("theirs", "t", TrustState::Trusted, "11111111-1111-4111-8111-111111111111")));
    ASSERT_TRUE(store.create_agent(agent("none", "n")));
    const std::string another_tenant = "22222222-2222-4222-8222-222222222222";
    ASSERT_TRUE(store.create_agent(agent("odd\"id", "slugged", TrustState::Trusted, another_tenant)));
    const struct {
        std::string principal;
        std::optional<std::string> tenant;
        bool allow;
        std::string expected;
    } cases[] = {
        {R"(Agent::"mine")", " " + tenant + " ", true, "resolved:mine"},
        {R"(Agent::"m")", "{" + tenant + "}", true, "resolved:mine"},  // by slug within the tenant
        {R"(Agent::"theirs")", tenant, true, "deny:agent_not_resolved"},
        {R"(Agent::"none")", tenant, true, "deny:agent_not_resolved"},
        {R"(Agent::"theirs")", "garbage", true, "resolved:theirs"},
        {R"(Agent::"theirs")", "garbage", false, "deny:agent_not_resolved"},
        {R"(Agent::"odd"id")", tenant, true, "deny:agent_not_resolved"},
        {R"(Agent::"odd"id")", std::nullopt, true, "resolved:odd\"id"},
    };
    // A request tenant that parses binds the record: an agent in another tenant or in none is
    // denied. An unparseable tenant such as "garbage" is ignored with the switch on and denied
    // with it off.
    for (const auto& c : cases)
        EXPECT_EQ(outcome_name(run(request_for(c.principal, c.tenant), c.allow)), c.expected)
            << c.principal << " " << c.tenant.value_or("-");
}

TEST_F(AgentStep, AgentUuidsForEnforcement) {
    const std::string tenant(kTenantText);
    ASSERT_TRUE(store.create_agent(agent(std::string(kAgentUuid), "by-slug", TrustState::Trusted, tenant)));
    ASSERT_TRUE(store.create_agent(agent("not-a-uuid", "plain", TrustState::Trusted, tenant)));
    const AgentUuids found{kTenant, Uuid::parse(kAgentUuid).value()};
    const std::string by_uuid = R"(Agent::" )" + std::string(kAgentUuid) + R"( ")";
    const struct {
        json::Value context;
        std::string principal;
        std::optional<AgentUuids> expected;
    } cases[] = {
        {json::Object{{"tenant_id", tenant}}, by_uuid, found},
        {json::Object{{"agent", json::Object{{"tenant_id", tenant}}}, {"tenant_id", "x"}}, R"(Agent::"by-slug")",
         found},
        {json::Object{{"agent", json::Object{{"tenant_id", 1}}}, {"tenant_id", tenant}}, by_uuid, found},
        {json::Object{{"tenant_id", "default"}}, by_uuid, AgentUuids{DEFAULT_TENANT_ID, found.agent}},
        {json::Object{{"tenant_id", tenant}}, R"(Agent::"plain")", std::nullopt},
        {json::Object{{"tenant_id", tenant}}, R"(Agent::"  ")", std::nullopt},
        {json::Object{{"tenant_id", 7}}, by_uuid, std::nullopt},
        {json::Object{{"tenant_id", tenant}}, R"(User::"u")", std::nullopt},
        {json::Value(), by_uuid, std::nullopt},
    };
    // The result pairs the tenant and agent UUIDs. A string context.agent.tenant_id wins over the
    // top-level tenant_id, and a non-string one falls back to the top level. A non-UUID agent, a
    // non-string tenant, a non-agent principal or a null context gives nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(resolve_agent_uuids({store, cache}, c.context, c.principal), c.expected) << c.principal;
    // Resolving through the store also leaves the agent cached, as the principal step does.
    EXPECT_TRUE(cache.read([](const auto& agents) { return agents.contains(std::string(kAgentUuid)); }));
}

}  // namespace
}  // namespace hm::authz
