/*
 * Tests DeterminingIds, a table built over a list of policy ids. mark_listed looks an id up by its
 * policy_id_hash and the id text from a callable. list_once reports, by index, ids that were not
 * yet listed.
 */
#include "core/authz/determining_ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/policy.hpp"

namespace hm::authz {
namespace {

std::size_t hash_of(std::string_view id) { return policy_id_hash(id); }

TEST(DeterminingIds, FindsEachIdByItsHashAndListsItOnce) {
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; ++i) ids.push_back("policy-" + std::to_string(i));
    ids.push_back("policy-7");  // Cedar never repeats one; a repeat is still listed once
    DeterminingIds table(ids);
    // Marks every even index. Each hash is paired with its own text, so every lookup must hit.
    for (int i = 0; i < 1000; i += 2) EXPECT_TRUE(table.mark_listed(hash_of(ids[i]), [&] { return ids[i]; })) << ids[i];
    EXPECT_FALSE(table.mark_listed(hash_of("policy-1000"), [] { return "policy-1000"; }));
    // Only the text decides: the right hash of another text finds nothing.
    EXPECT_FALSE(table.mark_listed(hash_of("policy-1"), [] { return "policy-x"; }));

    std::vector<std::string> still_unlisted;
    // list_once is true for each index not marked before, then marks it. The odd ids 1 through 999
    // give 500 hits. The repeated policy-7 at index 1000 gives false because index 7 was already
    // listed.
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (table.list_once(i)) still_unlisted.push_back(ids[i]);
    ASSERT_EQ(still_unlisted.size(), 500u);
    EXPECT_EQ(still_unlisted.front(), "policy-1");
    EXPECT_EQ(still_unlisted.back(), "policy-999");
    EXPECT_FALSE(table.list_once(1));
}

TEST(DeterminingIds, EmptyTableFindsNothing) {
    const std::vector<std::string> none;
    DeterminingIds table(none);
    EXPECT_FALSE(table.mark_listed(hash_of("a"), [] { return "a"; }));
}

}  // namespace
}  // namespace hm::authz
