/*
 * Tests UserLookupCache, a capacity-bounded map from a tenant and user id to either a user or a
 * cached absence, with ages measured on an injected clock. It also tests tenant_user, which reads
 * through that cache to a user store, and build_principal_attributes, which builds Cedar principal
 * attributes for a user or an agent outcome. ManualClock lets tests set the time exactly, and
 * FailingUserStore checks that store errors are not cached.
 */
#include "core/authz/user_lookup_cache.hpp"

#include <gtest/gtest.h>

#include "core/authz/principal_attributes.hpp"
#include "core/json/write.hpp"
#include "core/storage/in_memory_user_store.hpp"

namespace hm::authz {
namespace {

using namespace std::chrono_literals;
using Key = UserLookupCache::Key;

// A monotonic clock the test moves by hand.
struct ManualClock {
    // Starts at the clock's epoch; tests set it to the epoch plus an offset.
    UserLookupCache::Clock::time_point now{};
    // The lambda captures this, so the ManualClock must outlive any cache holding the reader.
    UserLookupCache::Now reader() {
        return [this] { return now; };
    }
};

User user(std::string id, std::optional<std::string> tenant_id = std::nullopt) {
    User u;
    u.id = std::move(id);
    u.name = "user " + u.id;
    u.email = u.id + "@example.com";
    u.tenant_id = std::move(tenant_id);
    return u;
}

// A user lives 30 seconds and an absence 5, each counted from its insert, and each is gone at
// exactly that age. A hit on an absence is an engaged result holding an empty user.
TEST(UserLookupCache, UsersLiveThirtySecondsAbsencesFive) {
    ManualClock clock;
    UserLookupCache cache(clock.reader());
    const Key alice{"t", "alice"}, ghost{"t", "ghost"};
    EXPECT_FALSE(cache.get(alice));
    cache.insert(alice, user("alice"));
    cache.insert(ghost, std::nullopt);

    const struct {
        std::chrono::seconds at;
        bool alice_hit;
        bool ghost_hit;
    } steps[] = {{0s, true, true}, {4s, true, true}, {5s, true, false}, {29s, true, false}, {30s, false, false}};
    for (const auto& step : steps) {
        clock.now = UserLookupCache::Clock::time_point{} + step.at;
        const auto a = cache.get(alice);
        const auto g = cache.get(ghost);
        EXPECT_EQ(a.has_value(), step.alice_hit) << step.at.count();
        EXPECT_EQ(g.has_value(), step.ghost_hit) << step.at.count();
        if (a) {
            EXPECT_EQ((*a)->id, "alice");
        }
        if (g) {
            EXPECT_FALSE(*g);  // a cached absence
        }
    }
    // Expired entries are kept until overwritten, and overwriting renews them.
    EXPECT_EQ(cache.size(), 2u);
    // Reinserting at 30 seconds counts a fresh life from the current clock.
    cache.insert(alice, user("alice"));
    EXPECT_TRUE(cache.get(alice));
}

// Tenant and user id are compared as two exact strings. A trailing space, another tenant, or text
// moved from one part to the other all miss.
TEST(UserLookupCache, KeysAreTenantAndUserExactly) {
    UserLookupCache cache;
    cache.insert({"t", "alice"}, user("alice"));
    EXPECT_TRUE(cache.get({"t", "alice"}));
    EXPECT_FALSE(cache.get({"t ", "alice"}));
    EXPECT_FALSE(cache.get({"u", "alice"}));
    EXPECT_FALSE(cache.get({"talice", ""}));
}

// The cache is filled to kCapacity absences, and then key 0 is rewritten. Eviction follows first
// insertion, so the next new key still evicts key 0, and the one after that evicts key 1.
TEST(UserLookupCache, EvictsTheOldestFirstInsertion) {
    UserLookupCache cache;
    auto key = [](std::size_t i) { return Key{"t", "u" + std::to_string(i)}; };
    for (std::size_t i = 0; i < UserLookupCache::kCapacity; ++i) cache.insert(key(i), std::nullopt);
    // Rewriting the oldest key does not make it younger.
    cache.insert(key(0), user("u0"));
    EXPECT_EQ(cache.size(), UserLookupCache::kCapacity);
    cache.insert(key(UserLookupCache::kCapacity), std::nullopt);
    EXPECT_EQ(cache.size(), UserLookupCache::kCapacity);
    EXPECT_FALSE(cache.get(key(0)));
    EXPECT_TRUE(cache.get(key(1)));
    EXPECT_TRUE(cache.get(key(UserLookupCache::kCapacity)));
    cache.insert(key(UserLookupCache::kCapacity + 1), std::nullopt);
    EXPECT_FALSE(cache.get(key(1)));
    EXPECT_TRUE(cache.get(key(2)));
}

// A user store whose every operation fails.
class FailingUserStore final : public storage::UserStore {
public:
    Result<std::optional<User>> get_user(std::string_view) const override { return fail<std::optional<User>>(); }
    Result<std::vector<User>> list_users() const override { return fail<std::vector<User>>(); }
    Result<User> create_user(User) override { return fail<User>(); }
    Result<User> update_user(User) override { return fail<User>(); }
    Result<bool> delete_user(std::string_view) override { return fail<bool>(); }
    Result<std::vector<User>> list_users_by_tenant_id(std::string_view) const override {
        return fail<std::vector<User>>();
    }
    Result<storage::TenantUserPage> list_tenant_users(Uuid, std::uint32_t, std::uint32_t) const override {
        return fail<storage::TenantUserPage>();
    }
    Result<std::optional<User>> get_tenant_user(std::string_view, Uuid) const override {
        return fail<std::optional<User>>();
    }

private:
    // Every method returns the same Database error.
    template <typename T>
    static Result<T> fail() {
        return std::unexpected(AuthzError(ErrorKind::Database, "down"));
    }
};

// The tenant id in hyphenated form; the users below store it in other spellings.
constexpr std::string_view kTenant = "6f1c1a52-3c2e-4b1e-9d64-1a2b3c4d5e6f";

// Only the principal and the tenant are set on these requests.
AuthorizationRequest user_request(std::string principal, std::optional<std::string> tenant) {
    AuthorizationRequest r;
    r.principal = std::move(principal);
    r.tenant_id = std::move(tenant);
    return r;
}

// Padded, braced, urn-prefixed and hyphen-free spellings of the request tenant all match. A
// different tenant, a user with no tenant, a request without a tenant, an empty user id and a
// principal without the User type are not found.
TEST(TenantUser, MatchesTheRequestTenantInAnyForm) {
    storage::InMemoryUserStore store;
    const std::string tenant(kTenant);
    ASSERT_TRUE(store.create_user(user("exact", tenant)));
    ASSERT_TRUE(store.create_user(user("spaced", "  " + tenant + " ")));
    ASSERT_TRUE(store.create_user(user("braced", "{" + tenant + "}")));
    ASSERT_TRUE(store.create_user(user("urn", "urn:uuid:" + tenant)));
    ASSERT_TRUE(store.create_user(user("simple", "6f1c1a523c2e4b1e9d641a2b3c4d5e6f")));
    ASSERT_TRUE(store.create_user(user("other", "11111111-1111-4111-8111-111111111111")));
    ASSERT_TRUE(store.create_user(user("none")));
    ASSERT_TRUE(store.create_user(user("")));
    const struct {
        std::string principal;
        std::optional<std::string> tenant;
        bool found;
    } cases[] = {
        {R"(User::"exact")", tenant, true},   {R"(User::"spaced")", tenant, true}, {R"(User::"braced")", tenant, true},
        {R"(User::"urn")", tenant, true},     {R"(User::"simple")", tenant, true}, {R"(User::"other")", tenant, false},
        {R"(User::"none")", tenant, false},   {R"(User::"exact")", std::nullopt, false},
        {R"(User::"")", tenant, false},       {"exact", tenant, false},
    };
    // Each row uses a fresh cache. The empty-id row still asks the store and caches the absence,
    // while the untyped and tenant-less rows add nothing.
    for (const auto& c : cases) {
        UserLookupCache cache;
        EXPECT_EQ(tenant_user({store, cache}, user_request(c.principal, c.tenant)).has_value(), c.found) << c.principal;
        // Every store answer is cached; without a tenant nothing is asked.
        EXPECT_EQ(cache.size(), c.tenant && c.principal.starts_with("User::") ? 1u : 0u) << c.principal;
    }
}

TEST(TenantUser, CachedAnswersAreServedAndStoreFailuresAreNot) {
    storage::InMemoryUserStore store;
    UserLookupCache cache;
    const auto request = user_request(R"(User::"late")", std::string(kTenant));
    // The absence cached here hides the user created next, until the 5-second absence life ends.
    EXPECT_FALSE(tenant_user({store, cache}, request));
    ASSERT_TRUE(store.create_user(user("late", std::string(kTenant))));
    EXPECT_FALSE(tenant_user({store, cache}, request));  // the cached absence

    FailingUserStore failing;
    UserLookupCache untouched;
    // A store error gives no user and leaves the cache empty, so a later call asks the store
    // again.
    EXPECT_FALSE(tenant_user({failing, untouched}, request));
    EXPECT_EQ(untouched.size(), 0u);
}

// Attributes start from the context's members and then add what the principal supplies. A user
// found in the request tenant adds email, department and tenant_id. Without a tenant, the user
// adds nothing. A resolved agent adds its own fields and its own tenant. An unresolved agent gets
// only the request tenant.
TEST(PrincipalAttributes, MembersByPrincipalKind) {
    storage::InMemoryUserStore store;
    UserLookupCache cache;
    User alice = user("alice", std::string(kTenant));
    alice.department = "finance";
    ASSERT_TRUE(store.create_user(alice));

    Agent agent;
    agent.id = "a-1";
    agent.name = "Helper";
    agent.model = "m-1";
    agent.trust_level = -2;
    agent.trust_state = TrustState::Trusted;
    agent.max_tokens = 4096;
    agent.capabilities = {"search"};
    agent.tenant_id = "agent-tenant";
    const json::Value context = json::Object{{"authority_class", "Constrained"}};

    const struct {
        std::string principal;
        std::optional<std::string> tenant;
        AgentOutcome outcome;
        std::string expected;
    } cases[] = {
        {R"(User::"alice")", std::string(kTenant), NoAgent{},
         R"({"authority_class":"Constrained","email":"alice@example.com","department":"finance",)"
         R"("tenant_id":"6f1c1a52-3c2e-4b1e-9d64-1a2b3c4d5e6f"})"},
        {R"(User::"alice")", std::nullopt, NoAgent{}, R"({"authority_class":"Constrained"})"},
        {R"(Agent::"a-1")", std::nullopt, ResolvedAgent{agent},
         R"({"authority_class":"Constrained","agent_name":"Helper","model":"m-1","trust_level":-2,)"
         R"("trust_state":"trusted","max_tokens":4096,"capabilities":["search"],"allowed_tools":[],)"
         R"("tenant_id":"agent-tenant"})"},
        {R"(Agent::"a-1")", "request-tenant", UnresolvedAgent{},
         R"({"authority_class":"Constrained","tenant_id":"request-tenant"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::to_string(build_principal_attributes({store, cache}, user_request(c.principal, c.tenant),
                                                             context, c.outcome)),
                  c.expected)
            << c.principal;
    // A context that is a string rather than an object, with an untyped principal and no agent,
    // gives an empty object.
    EXPECT_EQ(json::to_string(build_principal_attributes({store, cache}, user_request("x", std::nullopt), "text",
                                                         NoAgent{})),
              "{}");
}

}  // namespace
}  // namespace hm::authz
