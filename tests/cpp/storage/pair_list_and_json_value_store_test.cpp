/*
 * Exercises two in-memory stores. One keeps an ordered list of entries under each ordered pair of
 * uuids. The other maps exact string keys to JSON values. Both return copies, so changing a result
 * does not change what is stored.
 */
#include <gtest/gtest.h>

#include "core/storage/in_memory_json_value_store.hpp"
#include "core/storage/in_memory_pair_list_store.hpp"

namespace hm::storage {
namespace {

// Two distinct parsable ids, so swapping them shows that the pair's order is part of the key.
const Uuid kA = Uuid::parse("11111111-1111-4111-8111-111111111111").value();
const Uuid kB = Uuid::parse("22222222-2222-4222-8222-222222222222").value();

TEST(PairListStore, NewStoreHasNoLists) {
    InMemoryPairListStore store;
    EXPECT_TRUE(store.list_entries(kA, kB).value().empty());
    // A pair never written, even two nil ids, gives an empty list rather than an error.
    EXPECT_TRUE(store.list_entries(Uuid{}, Uuid{}).value().empty());
}

TEST(PairListStore, PairsAreOrderedAndListsKeepTheirOrder) {
    InMemoryPairListStore store;
    std::vector<PairListEntry> entries(2);
    entries[0].name = "second";
    entries[1].name = "first";
    entries[1].scopes = std::vector<std::string>{"read"};
    // The entries are stored in the order given, "second" before "first", and come back in that
    // order. The reversed pair (kB, kA) is a separate key.
    store.put_entries(kA, kB, entries);

    EXPECT_EQ(store.list_entries(kA, kB).value(), entries);
    EXPECT_TRUE(store.list_entries(kB, kA).value().empty());

    store.list_entries(kA, kB).value().front().name = "changed";
    EXPECT_EQ(store.list_entries(kA, kB).value(), entries);
}

TEST(JsonValueStore, PutThenGetByExactKey) {
    InMemoryJsonValueStore store;
    EXPECT_EQ(store.get_value("k").value(), std::nullopt);

    // A second put on the same key overwrites it, even with a different kind of value (text, then
    // a number). Keys differing in case or spaces are separate.
    ASSERT_TRUE(store.put_value("k", json::Value("first")).has_value());
    EXPECT_EQ(store.get_value("k").value(), json::Value("first"));
    ASSERT_TRUE(store.put_value("k", json::Value(2)).has_value());
    EXPECT_EQ(store.get_value("k").value(), json::Value(2));

    for (const char* other : {"K", " k", "k "}) EXPECT_EQ(store.get_value(other).value(), std::nullopt) << other;
}

TEST(JsonValueStore, StoredNullIsPresent) {
    InMemoryJsonValueStore store;
    // A stored JSON null counts as present, unlike a missing key, which gives nullopt.
    ASSERT_TRUE(store.put_value("n", json::Value(nullptr)).has_value());
    auto got = store.get_value("n").value();
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->is_null());
}

TEST(JsonValueStore, HandsOutCopies) {
    InMemoryJsonValueStore store;
    const json::Value given = json::Object{{"list", json::Array{json::Value(1), json::Value(2)}}};
    ASSERT_TRUE(store.put_value("k", given).has_value());

    // Clearing the nested array of a returned copy must leave the stored value equal to the one
    // given.
    store.get_value("k").value()->as_object().find("list")->as_array().clear();
    EXPECT_EQ(store.get_value("k").value(), given);
}

}  // namespace
}  // namespace hm::storage
