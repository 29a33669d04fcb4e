/*
 * Checks the bundle made by make_in_memory_storage. Every store in it starts empty, copies of the
 * bundle and handles taken from it reach the same store objects, and two bundles built separately
 * keep separate data.
 */
#include "core/storage/storage.hpp"

#include <memory>

#include <gtest/gtest.h>

#include "core/models/tenant.hpp"

namespace hm::storage {
namespace {

TEST(Storage, FreshBundleIsEmptyEverywhere) {
    const Storage storage = make_in_memory_storage();

    EXPECT_TRUE(storage.policy_store->list_policies().value().empty());
    EXPECT_TRUE(storage.user_store->list_users().value().empty());
    EXPECT_EQ(storage.user_store->list_tenant_users(DEFAULT_TENANT_ID, 10, 0).value().total, 0u);
    EXPECT_TRUE(storage.agent_store->list_agents().value().empty());
    EXPECT_EQ(storage.agent_store->find_agent_by_slug("s", DEFAULT_TENANT_ID).value(), std::nullopt);
    EXPECT_TRUE(storage.goal_store->list_goals().value().empty());
    EXPECT_TRUE(storage.pair_list_store->list_entries(DEFAULT_TENANT_ID, DEFAULT_TENANT_ID).value().empty());
    EXPECT_TRUE(storage.revocable_record_store->list_active().value().empty());
    EXPECT_TRUE(storage.activatable_record_store->list_newest_first().value().empty());
    EXPECT_TRUE(storage.run_scope_store->list().value().empty());
    EXPECT_EQ(storage.json_value_store->get_value("k").value(), std::nullopt);
    EXPECT_TRUE(storage.session_store->list_sessions(std::nullopt, std::nullopt).value().empty());
}

// Copying the Storage copies shared_ptr handles, not stores, so a policy created through the kept
// handle is visible through the copy and the original.
TEST(Storage, HandlesTakenFromOneMemberReachOneStore) {
    const Storage storage = make_in_memory_storage();
    const std::shared_ptr<PolicyStore> kept = storage.policy_store;
    const Storage copy = storage;

    Policy policy;
    policy.id = "p1";
    ASSERT_TRUE(kept->create_policy(policy).has_value());
    EXPECT_TRUE(copy.policy_store->policy_exists("p1").value());
    EXPECT_TRUE(storage.policy_store->policy_exists("p1").value());
}

// Each make_in_memory_storage call builds its own stores, so a value put in the first bundle is
// absent from the second.
TEST(Storage, TwoBundlesShareNothing) {
    const Storage first = make_in_memory_storage();
    const Storage second = make_in_memory_storage();
    ASSERT_TRUE(first.json_value_store->put_value("k", json::Value(1)).has_value());
    EXPECT_EQ(second.json_value_store->get_value("k").value(), std::nullopt);
}

}  // namespace
}  // namespace hm::storage
