/*
 * Tests an in-memory user store. The tests cover how a user's optional tenant text maps to a
 * tenant UUID, and how tenant-scoped reads, listings, paging, create/update/delete errors and
 * returned copies behave. Each test builds a fresh InMemoryUserStore and fills it through
 * create_user. It then compares the results of the read methods, using two helpers that build
 * users and reduce listings to id vectors. The only value shared between tests is the constant
 * kOtherTenant.
 */
#include "core/storage/in_memory_user_store.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/models/tenant.hpp"

namespace hm::storage {
namespace {

// A second tenant UUID. The mapping table writes it in several accepted spellings (upper case, no
// hyphens, braces, urn:uuid prefix, padded) and expects each spelling to yield this value.
const Uuid kOtherTenant = Uuid::parse("6f1c1a52-3c2e-4b1e-9d64-1a2b3c4d5e6f").value();

// Builds a User with only id, name and tenant_id set. The name defaults to "n", and the tenant_id
// defaults to absent, which tests the default-tenant rule.
User user(std::string id, std::string name = "n", std::optional<std::string> tenant_id = std::nullopt) {
    User u;
    u.id = std::move(id);
    u.name = std::move(name);
    u.tenant_id = std::move(tenant_id);
    return u;
}

// Keeps the ids in listing order, so one comparison checks both membership and ordering.
std::vector<std::string> ids_of(const std::vector<User>& users) {
    std::vector<std::string> ids;
    for (const User& u : users) ids.push_back(u.id);
    return ids;
}

// Absent, blank, the word default and the default UUID in dashed or plain hex all map to
// DEFAULT_TENANT_ID. "Default" and "acme" yield no tenant, so the word match is case-sensitive
// while hex digits are not.
TEST(DefaultTenantRule, MapsTenantTextsToTenants) {
    struct Case {
        std::optional<std::string> tenant_id;
        std::optional<Uuid> expected;
    };
    const Case cases[] = {
        {std::nullopt, DEFAULT_TENANT_ID},
        {"", DEFAULT_TENANT_ID},
        {" \t\n", DEFAULT_TENANT_ID},
        {"default", DEFAULT_TENANT_ID},
        {"  default\t", DEFAULT_TENANT_ID},
        {"\u00A0default\u3000", DEFAULT_TENANT_ID},  // Unicode blanks are trimmed too
        {"00000000-0000-0000-0000-000000000001", DEFAULT_TENANT_ID},
        {"00000000000000000000000000000001", DEFAULT_TENANT_ID},
        {"6F1C1A52-3C2E-4B1E-9D64-1A2B3C4D5E6F", kOtherTenant},
        {"6f1c1a523c2e4b1e9d641a2b3c4d5e6f", kOtherTenant},
        {"{6f1c1a52-3c2e-4b1e-9d64-1a2b3c4d5e6f}", kOtherTenant},
        {"urn:uuid:6f1c1a52-3c2e-4b1e-9d64-1a2b3c4d5e6f", kOtherTenant},
        {" 6f1c1a52-3c2e-4b1e-9d64-1a2b3c4d5e6f ", kOtherTenant},
        {"Default", std::nullopt},
        {"DEFAULT", std::nullopt},
        {"acme", std::nullopt},
    };
    // The streamed tenant text labels a failing row, and value_or marks the absent case.
    for (const Case& c : cases) EXPECT_EQ(tenant_of(c.tenant_id), c.expected) << c.tenant_id.value_or("<absent>");
    EXPECT_EQ(DEFAULT_TENANT_ID.to_string(), "00000000-0000-0000-0000-000000000001");
}

// "capital" holds "Default", which maps to no tenant. So it is left out of the default-tenant
// listing and lookup, yet it is still returned by plain get_user.
TEST(UserStore, TenantReadsApplyTheDefaultTenantRule) {
    InMemoryUserStore store;
    for (User u : {user("absent", "a"), user("blank", "b", " "), user("word", "c", " default "),
                   user("upper", "d", "00000000-0000-0000-0000-000000000001"), user("capital", "e", "Default"),
                   user("other", "f", kOtherTenant.to_string())})
        ASSERT_TRUE(store.create_user(std::move(u)).has_value());

    // The names a..d sort in the same order as the expected ids. total counts every match, not
    // just the page.
    auto page = store.list_tenant_users(DEFAULT_TENANT_ID, 50, 0).value();
    EXPECT_EQ(ids_of(page.users), (std::vector<std::string>{"absent", "blank", "word", "upper"}));
    EXPECT_EQ(page.total, 4u);

    EXPECT_TRUE(store.get_tenant_user("blank", DEFAULT_TENANT_ID).value().has_value());
    EXPECT_FALSE(store.get_tenant_user("other", DEFAULT_TENANT_ID).value().has_value());
    EXPECT_TRUE(store.get_tenant_user("other", kOtherTenant).value().has_value());
    // A tenant that is not a UUID belongs to no tenant, yet the user is stored.
    EXPECT_FALSE(store.get_tenant_user("capital", DEFAULT_TENANT_ID).value().has_value());
    EXPECT_TRUE(store.get_user("capital").value().has_value());
}

// These reads compare the stored text verbatim. Unlike the UUID-based reads, they do no trimming
// and apply no default, so absent and " default" both miss "default".
TEST(UserStore, TenantTextReadsCompareExactly) {
    InMemoryUserStore store;
    for (User u : {user("exact", "a", "default"), user("absent", "b"), user("padded", "c", " default")})
        ASSERT_TRUE(store.create_user(std::move(u)).has_value());

    EXPECT_TRUE(store.get_user_for_tenant("exact", "default").value().has_value());
    EXPECT_FALSE(store.get_user_for_tenant("absent", "default").value().has_value());
    EXPECT_FALSE(store.get_user_for_tenant("padded", "default").value().has_value());
    EXPECT_FALSE(store.get_user_for_tenant("nobody", "default").value().has_value());
    EXPECT_EQ(ids_of(store.list_users_by_tenant_id("default").value()), std::vector<std::string>{"exact"});
}

// Lowered names order as emma (u5), opa (u6), opal (u1), opal (u3), ruby (u2). The two opal names
// tie and fall back to id order, u1 before u3. "Émile" begins with a byte above every ASCII
// letter, so it sorts last.
TEST(UserStore, TenantListingSortsByLowerCasedNameThenId) {
    InMemoryUserStore store;
    for (User u : {user("u2", "Ruby"), user("u3", "opal"), user("u1", "Opal"), user("u4", "Émile"), user("u5", "emma"),
                   user("u6", "Opa")})
        ASSERT_TRUE(store.create_user(std::move(u)).has_value());

    // A prefix sorts first; "é" is past every ASCII letter byte for byte.
    EXPECT_EQ(ids_of(store.list_tenant_users(DEFAULT_TENANT_ID, 10, 0).value().users),
              (std::vector<std::string>{"u5", "u6", "u1", "u3", "u2", "u4"}));
}

// Ids and names are u000..u249, and the zero padding makes text order equal numeric order.
TEST(UserStore, TenantListingPages) {
    InMemoryUserStore store;
    for (int i = 0; i < 250; ++i) {
        char name[8];
        // "u" plus three digits plus the terminator fits the 8-byte buffer for every i below 1000.
        std::snprintf(name, sizeof name, "u%03d", i);
        ASSERT_TRUE(store.create_user(user(name, name)).has_value());
    }
    struct Case {
        std::uint32_t limit, offset;
        std::size_t size;
        const char* first;
    };
    // Each row traces a paging rule. Limit 0 gives an empty page, and limit 1000 is capped at 200
    // users. Offset 245 with limit 10 returns only the 5 users left. Offsets of 250 or more give
    // empty pages. Limit 3 with offset 7 starts at u007.
    const Case cases[] = {
        {0, 0, 0, nullptr},     {1000, 0, 200, "u000"}, {10, 245, 5, "u245"},
        {10, 250, 0, nullptr},  {10, 4000, 0, nullptr}, {3, 7, 3, "u007"},
    };
    for (const Case& c : cases) {
        auto page = store.list_tenant_users(DEFAULT_TENANT_ID, c.limit, c.offset).value();
        EXPECT_EQ(page.total, 250u);
        // The ASSERT ends the test before front() can be read on a page that came back shorter
        // than expected.
        ASSERT_EQ(page.users.size(), c.size) << c.limit << " " << c.offset;
        if (c.first) {
            EXPECT_EQ(page.users.front().id, c.first);
        }
    }
}

// An update of a missing id fails and creates nothing. A duplicate create fails and keeps the
// first record. delete_user returns true once, then false when nothing is left.
TEST(UserStore, CreateUpdateDeleteReportTheirErrors) {
    InMemoryUserStore store;
    auto missing = store.update_user(user("u1"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Entity not found: User 'u1' not found");
    EXPECT_TRUE(store.list_users().value().empty());

    ASSERT_TRUE(store.create_user(user("u1", "first")).has_value());
    auto again = store.create_user(user("u1", "second"));
    ASSERT_FALSE(again.has_value());
    // The whole AuthzError is compared, so both the error kind and the message must match.
    EXPECT_EQ(again.error(), AuthzError(ErrorKind::EntityAlreadyExists, "User 'u1' already exists"));
    EXPECT_EQ(store.get_user("u1").value()->name, "first");

    EXPECT_TRUE(store.update_user(user("u1", "renamed")).has_value());
    EXPECT_EQ(store.get_user("u1").value()->name, "renamed");
    EXPECT_TRUE(store.user_exists("u1").value());
    EXPECT_TRUE(store.delete_user("u1").value());
    EXPECT_FALSE(store.delete_user("u1").value());
    EXPECT_FALSE(store.user_exists("u1").value());
}

// Changes made to the values returned by get_user and list_tenant_users are expected not to reach
// the stored record. The final comparison with the original u checks both.
TEST(UserStore, HandsOutCopies) {
    InMemoryUserStore store;
    User u = user("u1", "name");
    u.roles = {"admin"};
    ASSERT_TRUE(store.create_user(u).has_value());

    store.get_user("u1").value()->roles.push_back("intruder");
    // With limit 1 and offset 0, the only user in the page is u1.
    store.list_tenant_users(DEFAULT_TENANT_ID, 1, 0).value().users.front().name = "changed";
    EXPECT_EQ(store.get_user("u1").value(), u);
}

}  // namespace
}  // namespace hm::storage
