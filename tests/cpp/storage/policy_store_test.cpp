/*
 * Exercises InMemoryPolicyStore: create, read, update, delete, listings and counts. Policies are
 * keyed by id. A duplicate create fails with EntityAlreadyExists and keeps the first record, while
 * an update of an unknown id fails with PolicyNotFound carrying only the id. In this store the
 * active listing returns inactive policies as well. Name lookups compare exact bytes, and every
 * result is a copy.
 */
#include "core/storage/in_memory_policy_store.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace hm::storage {
namespace {

// The code text is fixed, because the tests only look at id, name and the active flag.
Policy policy(std::string id, std::string name = "p", bool active = true) {
    Policy p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.code = "permit(principal, action, resource);";
    p.active = active;
    return p;
}

std::vector<std::string> ids_of(const std::vector<Policy>& policies) {
    std::vector<std::string> ids;
    for (const Policy& p : policies) ids.push_back(p.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(PolicyStore, EmptyStoreFindsNothing) {
    InMemoryPolicyStore store;
    EXPECT_EQ(store.get_policy("p1").value(), std::nullopt);
    EXPECT_TRUE(store.list_policies().value().empty());
    EXPECT_TRUE(store.list_active_policies().value().empty());
    EXPECT_TRUE(store.list_policies_by_name("p").value().empty());
    EXPECT_EQ(store.count_policies().value(), 0u);
    EXPECT_FALSE(store.policy_exists("p1").value());
    EXPECT_FALSE(store.delete_policy("p1").value());
}

// The error's message adds the "Entity already exists: " prefix to its detail text.
TEST(PolicyStore, CreatingAnIdTwiceKeepsTheFirstRecord) {
    InMemoryPolicyStore store;
    ASSERT_TRUE(store.create_policy(policy("p1", "first")).has_value());

    auto second = store.create_policy(policy("p1", "second"));
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), AuthzError(ErrorKind::EntityAlreadyExists, "Policy 'p1' already exists"));
    EXPECT_EQ(second.error().message(), "Entity already exists: Policy 'p1' already exists");
    EXPECT_EQ(store.get_policy("p1").value()->name, "first");
}

// Unlike the agent and goal stores, the not-found error here has kind PolicyNotFound and a message
// of just the id. A successful update returns the stored policy.
TEST(PolicyStore, UpdateReplacesOnlyStoredPolicies) {
    InMemoryPolicyStore store;
    auto missing = store.update_policy(policy("p9"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), AuthzError(ErrorKind::PolicyNotFound, "p9"));
    EXPECT_EQ(store.count_policies().value(), 0u);

    ASSERT_TRUE(store.create_policy(policy("p1", "old")).has_value());
    auto updated = store.update_policy(policy("p1", "new"));
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->name, "new");
    EXPECT_EQ(store.get_policy("p1").value()->name, "new");
}

TEST(PolicyStore, ActiveListingOfTheInMemoryStoreIncludesInactivePolicies) {
    InMemoryPolicyStore store;
    ASSERT_TRUE(store.create_policy(policy("on", "p", true)).has_value());
    ASSERT_TRUE(store.create_policy(policy("off", "p", false)).has_value());

    // Both "off" and "on" are listed, so the active flag does not filter this store's active
    // listing.
    EXPECT_EQ(ids_of(store.list_active_policies().value()), (std::vector<std::string>{"off", "on"}));
    EXPECT_EQ(ids_of(store.list_policies().value()), (std::vector<std::string>{"off", "on"}));
    EXPECT_EQ(store.count_policies().value(), 2u);
}

// Case and a leading space make "X" and " x" different names, while the inactive "e" still matches
// "x".
TEST(PolicyStore, ByNameMatchesExactBytes) {
    InMemoryPolicyStore store;
    for (Policy p : {policy("a", "x"), policy("b", "x"), policy("c", "X"), policy("d", " x"), policy("e", "x", false)})
        ASSERT_TRUE(store.create_policy(std::move(p)).has_value());

    EXPECT_EQ(ids_of(store.list_policies_by_name("x").value()), (std::vector<std::string>{"a", "b", "e"}));
    EXPECT_EQ(ids_of(store.list_policies_by_name("X").value()), std::vector<std::string>{"c"});
}

// Changing the caller's original after create, a fetched copy, or a listed copy must all leave the
// stored name "original".
TEST(PolicyStore, HandsOutCopies) {
    InMemoryPolicyStore store;
    Policy given = policy("p1", "original");
    ASSERT_TRUE(store.create_policy(given).has_value());
    given.name = "changed after create";

    auto copy = store.get_policy("p1").value();
    copy->name = "changed after get";
    store.list_policies().value().front().name = "changed in a listing";

    EXPECT_EQ(store.get_policy("p1").value()->name, "original");
}

// Deleting frees the id, so a later create with it succeeds.
TEST(PolicyStore, DeletedIdCanBeCreatedAgain) {
    InMemoryPolicyStore store;
    ASSERT_TRUE(store.create_policy(policy("p1")).has_value());
    EXPECT_TRUE(store.delete_policy("p1").value());
    EXPECT_FALSE(store.policy_exists("p1").value());
    EXPECT_TRUE(store.create_policy(policy("p1")).has_value());
    EXPECT_TRUE(store.policy_exists("p1").value());
}

}  // namespace
}  // namespace hm::storage
