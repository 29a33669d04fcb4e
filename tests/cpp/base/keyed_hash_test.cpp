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

TEST(KeyedHash, AnIntegerHashesAsItsEightBytes) {
    for (const std::uint64_t value : {0ULL, 1ULL, 0x0123456789abcdefULL, ~0ULL}) {
        char bytes[8];
        std::memcpy(bytes, &value, 8);  // the machines we build for are little-endian
        EXPECT_EQ(base::keyed_hash(value), base::keyed_hash(std::string_view(bytes, 8)));
    }
    EXPECT_NE(base::keyed_hash(std::uint64_t{1}), base::keyed_hash(std::uint64_t{2}));
}

}  // namespace
