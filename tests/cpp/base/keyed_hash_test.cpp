#include "base/keyed_hash.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

TEST(KeyedHash, StableWithinTheProcessAndSpreadAcrossInputs) {
    EXPECT_EQ(base::keyed_hash("alice"), base::keyed_hash(std::string("alice")));
    std::set<std::uint64_t> seen;
    // Every length around the 8-byte blocks, and texts that differ only in their last byte.
    for (std::size_t n = 0; n < 40; ++n) {
        seen.insert(base::keyed_hash(std::string(n, 'a')));
        seen.insert(base::keyed_hash(std::string(n, 'a') + 'b'));
    }
    EXPECT_EQ(seen.size(), 80u);
}

// Every byte of a text counts, wherever it lies in a word or in the tail.
TEST(KeyedHash, EveryByteOfATextCounts) {
    for (std::size_t n = 1; n <= 17; ++n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text.push_back(static_cast<char>('a' + i));
        std::set<std::uint64_t> seen = {base::keyed_hash(text)};
        for (std::size_t at = 0; at < n; ++at) {
            std::string changed = text;
            changed[at] = 'Z';
            seen.insert(base::keyed_hash(changed));
        }
        EXPECT_EQ(seen.size(), n + 1) << n;
    }
}

TEST(KeyedHash, AnIntegerAndItsEightBytesAsTextHashApart) {
    for (const std::uint64_t value : {0ULL, 1ULL, 0x0123456789abcdefULL, ~0ULL}) {
        char bytes[8];
        std::memcpy(bytes, &value, 8);
        EXPECT_NE(base::keyed_hash(value), base::keyed_hash(std::string_view(bytes, 8))) << value;
    }
    EXPECT_NE(base::keyed_hash(std::uint64_t{1}), base::keyed_hash(std::uint64_t{2}));
}

TEST(KeyedHash, APairOfTextsAndATextAbsorbingTheSameWordsHashApart) {
    // Both absorb the same 33 words: two zero words (the empty first part's
    // length and rest), 232 (the second part's length), its 232 bytes, and a
    // zero word (the text's length byte, 256 & 0xff, or the second part's
    // empty rest). Words are read little-endian, as our machines store them.
    const std::string second(232, 'x');
    std::string text(16, '\0');
    const std::uint64_t length = second.size();
    text.append(reinterpret_cast<const char*>(&length), 8);
    text += second;
    EXPECT_NE(base::keyed_hash(text), base::keyed_hash("", second));
}

TEST(KeyedHash, APairHashesByWhereItsFirstPartEnds) {
    EXPECT_EQ(base::keyed_hash("User", "alice"), base::keyed_hash(std::string("User"), std::string("alice")));
    const std::string text = "abcdefghijklmnopqrst";
    std::set<std::uint64_t> seen;
    for (std::size_t at = 0; at <= text.size(); ++at) seen.insert(base::keyed_hash(text.substr(0, at), text.substr(at)));
    EXPECT_EQ(seen.size(), text.size() + 1);
    EXPECT_NE(base::keyed_hash("a", "b"), base::keyed_hash("b", "a"));
}

}  // namespace
