#include "base/hash_index.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/keyed_hash.hpp"

namespace {

using base::HashIndex;

// The caller's side: texts at positions, each filed under a hash of the caller's choosing.
struct Filed {
    std::vector<std::string> texts;
    std::vector<std::uint64_t> hashes;
    HashIndex index;

    // Files `text` under `hash` unless it is filed; the position it is filed at.
    std::uint32_t add(const std::string& text, std::uint64_t hash) {
        const auto position = static_cast<std::uint32_t>(texts.size());
        const std::uint32_t earlier = index.insert(hash, position, [&](std::uint32_t p) { return texts[p] == text; });
        if (earlier != HashIndex::kNone) return earlier;
        texts.push_back(text);
        hashes.push_back(hash);
        return position;
    }
    [[nodiscard]] std::uint32_t find(const std::string& text, std::uint64_t hash) const {
        return index.find(hash, [&](std::uint32_t p) { return texts[p] == text; });
    }
    // Every filed text is found at its position.
    void expect_all_found() const {
        ASSERT_EQ(index.size(), texts.size());
        for (std::uint32_t p = 0; p < texts.size(); ++p) ASSERT_EQ(find(texts[p], hashes[p]), p) << texts[p];
    }
};

std::string name(std::size_t i) {
    std::string text = "f";
    text += std::to_string(i);
    return text;
}

// How a case hashes its names: spread, or crowded so that probes run long and
// equal hashes make the equality test decide.
enum class Hashing { Keyed, EightPerHash };
std::uint64_t hash_of(std::size_t i, Hashing hashing) {
    return hashing == Hashing::Keyed ? base::keyed_hash(name(i)) : i / 8;
}

// Full is half the slots: the insert that would pass it doubles the room
// first, and nothing short of it does. (First, and stopping at the first
// step that goes wrong: past a full table the probes of later tests never end.)
TEST(HashIndex, GrowsOnlyWhenAnInsertWouldPassHalfFull) {
    Filed filed;
    std::size_t doublings = 0;
    for (std::size_t i = 0; i < 300; ++i) {
        const std::size_t before = filed.index.capacity();
        filed.add(name(i), base::keyed_hash(name(i)));
        const std::size_t after = filed.index.capacity();
        if (i == 0) {
            EXPECT_GT(after, 0u);
        } else if (i == before) {
            ASSERT_EQ(after, 2 * before) << i;
            ++doublings;
        } else {
            ASSERT_EQ(after, before) << i;
        }
        // A repeat offered at the boundary files nothing, so it needs no room.
        filed.add(name(0), base::keyed_hash(name(0)));
        ASSERT_EQ(filed.index.capacity(), after) << i;
    }
    EXPECT_GE(doublings, 5u);
    filed.expect_all_found();
}

struct RepeatCase {
    std::size_t distinct;
    std::size_t rounds;  // each name is offered this many times, the first files it
    Hashing hashing;
};

TEST(HashIndex, EachDistinctNameIsFiledOnceAndRepeatsFindTheFirst) {
    const RepeatCase cases[] = {
        {0, 3, Hashing::Keyed},        {1, 5, Hashing::Keyed},       {16, 3, Hashing::Keyed},
        {17, 3, Hashing::Keyed},       {70, 4, Hashing::Keyed},      {100'000, 2, Hashing::Keyed},
        {17, 3, Hashing::EightPerHash}, {70, 3, Hashing::EightPerHash}, {2'000, 2, Hashing::EightPerHash},
    };
    for (const RepeatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distinct << " names, " << c.rounds << " rounds, hashing "
                                        << static_cast<int>(c.hashing));
        Filed filed;
        // The first round files every name, each followed by a repeat of an
        // earlier one while the table grows; the later rounds, forwards and
        // backwards, only repeat.
        for (std::size_t i = 0; i < c.distinct; ++i) {
            ASSERT_EQ(filed.add(name(i), hash_of(i, c.hashing)), i);
            ASSERT_EQ(filed.add(name(i / 2), hash_of(i / 2, c.hashing)), i / 2);
        }
        for (std::size_t round = 1; round < c.rounds; ++round) {
            for (std::size_t k = 0; k < c.distinct; ++k) {
                const std::size_t i = round % 2 == 0 ? k : c.distinct - 1 - k;
                ASSERT_EQ(filed.add(name(i), hash_of(i, c.hashing)), i);
            }
        }
        filed.expect_all_found();
        EXPECT_EQ(filed.find(name(c.distinct), hash_of(c.distinct, c.hashing)), HashIndex::kNone);
    }
}

TEST(HashIndex, AnEmptyIndexHasNoRoomAndFindsNothing) {
    const HashIndex index;
    EXPECT_EQ(index.capacity(), 0u);
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.find(0, [](std::uint32_t) -> bool { ADD_FAILURE(); return true; }), HashIndex::kNone);
}

// A hash whose home is the last slot of any table: every entry under it
// probes from the end of the table round to its start.
constexpr std::uint64_t kLastSlot = ~std::uint64_t{0};

TEST(HashIndex, EntriesUnderOneHashProbeOnAndWrapAroundTheEnd) {
    Filed filed;
    for (std::size_t i = 0; i < 40; ++i) ASSERT_EQ(filed.add(name(i), kLastSlot), i);
    for (std::size_t i = 0; i < 40; ++i) ASSERT_EQ(filed.add(name(i), kLastSlot), i);  // repeats
    filed.expect_all_found();
    EXPECT_EQ(filed.find("absent", kLastSlot), HashIndex::kNone);
    const auto same_as = [&](const char* text) { return [&, text](std::uint32_t p) { return filed.texts[p] == text; }; };
    EXPECT_EQ(filed.index.find(kLastSlot, same_as("f39")), 39u);
    EXPECT_EQ(filed.index.find(kLastSlot, same_as("absent")), HashIndex::kNone);
}

// Entries with one home slot but different hashes: a probe passes the others
// without asking the caller about them.
TEST(HashIndex, TheEqualityTestSeesOnlyEntriesOfAnEqualHash) {
    HashIndex index;
    for (std::uint32_t p = 0; p < 20; ++p) index.insert_new(std::uint64_t{p} << 40, p);
    std::vector<std::uint32_t> asked;
    const auto record = [&](std::uint32_t p) {
        asked.push_back(p);
        return true;
    };
    EXPECT_EQ(index.find(std::uint64_t{13} << 40, record), 13u);
    EXPECT_EQ(asked, std::vector<std::uint32_t>{13});
    asked.clear();
    EXPECT_EQ(index.find(std::uint64_t{20} << 40, record), HashIndex::kNone);
    EXPECT_EQ(index.insert(std::uint64_t{20} << 40, 20, record), HashIndex::kNone);
    EXPECT_TRUE(asked.empty());
}

TEST(HashIndex, InsertsUpToTheReservedCountKeepTheRoom) {
    for (const std::size_t count : {1u, 4u, 5u, 64u, 1000u}) {
        Filed filed;
        filed.index.reserve(count);
        const std::size_t room = filed.index.capacity();
        EXPECT_GE(room, count);
        for (std::size_t i = 0; i < count; ++i) {
            filed.add(name(i), kLastSlot - i % 3);
            ASSERT_EQ(filed.index.capacity(), room) << count << " " << i;
        }
        filed.expect_all_found();
        filed.index.reserve(count / 2);  // never shrinks
        EXPECT_EQ(filed.index.capacity(), room);
    }
    HashIndex index;
    EXPECT_THROW(index.reserve(HashIndex::kNone), std::length_error);
    EXPECT_EQ(index.capacity(), 0u);
}

// Homes (in a table of 16 slots) forming one cluster across the end of the
// table: slots 13, 14, 15, 0, 1, 2, 3, 4.
constexpr std::uint64_t kWrappingHomes[] = {14, 13, 15, 14, 0, 15, 2, 1};

Filed wrapping_cluster() {
    Filed filed;
    filed.index.reserve(8);
    EXPECT_EQ(filed.index.capacity(), 8u);  // 16 slots
    // Distinct hashes with these homes, each from a different place in the
    // sequence of hashes so none is mistaken for another.
    for (std::size_t i = 0; i < std::size(kWrappingHomes); ++i) filed.add(name(i), kWrappingHomes[i] + 16 * (i + 1));
    return filed;
}

TEST(HashIndex, ErasingFromAClusterAcrossTheEndKeepsTheRestFound) {
    for (std::uint32_t erased = 0; erased < std::size(kWrappingHomes); ++erased) {
        SCOPED_TRACE(erased);
        Filed filed = wrapping_cluster();
        filed.index.erase(filed.hashes[erased], erased);
        EXPECT_EQ(filed.index.size(), std::size(kWrappingHomes) - 1);
        EXPECT_EQ(filed.find(name(erased), filed.hashes[erased]), HashIndex::kNone);
        for (std::uint32_t p = 0; p < filed.texts.size(); ++p) {
            if (p == erased) continue;
            EXPECT_EQ(filed.find(filed.texts[p], filed.hashes[p]), p) << p;
        }
        // Filed again, it is found again with the rest.
        filed.index.insert_new(filed.hashes[erased], erased);
        filed.expect_all_found();
        EXPECT_EQ(filed.index.capacity(), 8u);
    }
}

TEST(HashIndex, ErasingWhatIsNotFiledChangesNothing) {
    Filed filed = wrapping_cluster();
    filed.index.erase(filed.hashes[3], 4);  // a filed hash, another position
    filed.index.erase(filed.hashes[3] + 1, 3);
    HashIndex().erase(1, 1);
    filed.expect_all_found();
}

// Many erasures and re-insertions in crowded clusters, against the caller's record of what is filed.
TEST(HashIndex, EraseAndInsertAgainInTurn) {
    constexpr std::size_t kCount = 3'000;
    Filed filed;
    for (std::size_t i = 0; i < kCount; ++i) filed.add(name(i), hash_of(i, Hashing::EightPerHash) * 0x9e37);
    std::vector<bool> in(kCount, true);
    std::uint64_t state = 7;
    for (int step = 0; step < 20'000; ++step) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto p = static_cast<std::uint32_t>((state >> 33) % kCount);
        if (in[p]) filed.index.erase(filed.hashes[p], p);
        else filed.index.insert_new(filed.hashes[p], p);
        in[p] = !in[p];
    }
    std::size_t filed_count = 0;
    for (std::uint32_t p = 0; p < kCount; ++p) {
        filed_count += in[p];
        ASSERT_EQ(filed.find(filed.texts[p], filed.hashes[p]), in[p] ? p : HashIndex::kNone) << p;
    }
    EXPECT_EQ(filed.index.size(), filed_count);
}

// As when the last element of an array moves into the place of an erased one.
TEST(HashIndex, RenumberedEntriesAreFoundAtTheirNewPosition) {
    Filed filed = wrapping_cluster();
    const std::uint32_t last = static_cast<std::uint32_t>(filed.texts.size() - 1);
    filed.index.erase(filed.hashes[2], 2);
    filed.index.renumber(filed.hashes[last], last, 2);
    filed.texts[2] = filed.texts[last];
    filed.hashes[2] = filed.hashes[last];
    filed.texts.pop_back();
    filed.hashes.pop_back();
    filed.expect_all_found();
    filed.index.renumber(filed.hashes[0], 5, 9);  // not the position filed under that hash
    filed.expect_all_found();
}

TEST(HashIndex, ClearingKeepsTheRoom) {
    Filed filed = wrapping_cluster();
    filed.index.clear();
    EXPECT_TRUE(filed.index.empty());
    EXPECT_EQ(filed.index.capacity(), 8u);
    for (std::uint32_t p = 0; p < filed.texts.size(); ++p) {
        EXPECT_EQ(filed.find(filed.texts[p], filed.hashes[p]), HashIndex::kNone);
        EXPECT_EQ(filed.index.find(filed.hashes[p], [](std::uint32_t) { return true; }), HashIndex::kNone);
    }
    const std::vector<std::string> texts = std::move(filed.texts);
    const std::vector<std::uint64_t> hashes = std::move(filed.hashes);
    filed.texts.clear();
    filed.hashes.clear();
    for (std::size_t i = texts.size(); i-- > 0;) filed.add(texts[i], hashes[i]);
    filed.expect_all_found();
    EXPECT_EQ(filed.index.capacity(), 8u);
}

TEST(HashIndex, CopiesAreIndependentAndAMovedFromIndexIsEmpty) {
    const Filed original = wrapping_cluster();
    Filed copy = original;
    copy.index.erase(copy.hashes[0], 0);
    original.expect_all_found();
    EXPECT_EQ(copy.find(copy.texts[0], copy.hashes[0]), HashIndex::kNone);

    copy = original;  // assigned over an index that has slots of its own
    copy.expect_all_found();
    HashIndex moved = std::move(copy.index);
    EXPECT_EQ(moved.size(), original.index.size());
    EXPECT_EQ(copy.index.size(), 0u);
    EXPECT_EQ(copy.index.capacity(), 0u);
    EXPECT_EQ(copy.index.find(copy.hashes[1], [](std::uint32_t) { return true; }), HashIndex::kNone);
    copy.index.insert_new(copy.hashes[1], 1);  // usable again
    EXPECT_EQ(copy.find(copy.texts[1], copy.hashes[1]), 1u);
    copy.index = std::move(moved);
    copy.expect_all_found();
}

}  // namespace
