#include "core/json/random_pool.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "core/json/uuid.hpp"

namespace hm {
namespace {

// Sources with a plain function's signature keep their record in statics;
// each test resets what it reads.
int source_calls = 0;
std::uint8_t next_byte = 0;

bool counting_source(std::uint8_t* out, std::size_t size) noexcept {
    ++source_calls;
    for (std::size_t i = 0; i < size; ++i) out[i] = next_byte++;
    return true;
}

bool failing_source(std::uint8_t*, std::size_t) noexcept {
    ++source_calls;
    return false;
}

TEST(RandomPool, DrawsABlockAtATimeAndNeverHandsOutTheSameBytesTwice) {
    source_calls = 0;
    next_byte = 1;
    RandomPool pool(&counting_source);
    const std::size_t ids = 2 * RandomPool::kBlockSize / 16;
    std::vector<std::array<std::uint8_t, 16>> drawn(ids);
    for (auto& id : drawn) ASSERT_TRUE(pool.fill(id.data(), id.size()));
    EXPECT_EQ(source_calls, 2);
    // The counting source's bytes run 1, 2, ...: the pool hands them out in order.
    std::uint8_t expected = 1;
    for (const auto& id : drawn)
        for (std::uint8_t b : id) EXPECT_EQ(b, expected++);
}

TEST(RandomPool, LargeRequestsAndDiscardGoToTheSource) {
    source_calls = 0;
    RandomPool pool(&counting_source);
    std::vector<std::uint8_t> big(RandomPool::kBlockSize);
    ASSERT_TRUE(pool.fill(big.data(), big.size()));
    EXPECT_EQ(source_calls, 1);
    std::array<std::uint8_t, 16> id{};
    ASSERT_TRUE(pool.fill(id.data(), id.size()));
    ASSERT_TRUE(pool.fill(id.data(), id.size()));
    EXPECT_EQ(source_calls, 2);
    pool.discard();
    ASSERT_TRUE(pool.fill(id.data(), id.size()));
    EXPECT_EQ(source_calls, 3);
}

TEST(RandomPool, AFailingSourceIsAnErrorEveryTime) {
    source_calls = 0;
    RandomPool pool(&failing_source);
    std::array<std::uint8_t, 16> id{};
    EXPECT_FALSE(pool.fill(id.data(), id.size()));
    EXPECT_FALSE(pool.fill(id.data(), id.size()));
    std::vector<std::uint8_t> big(RandomPool::kBlockSize);
    EXPECT_FALSE(pool.fill(big.data(), big.size()));
    EXPECT_EQ(source_calls, 3);
}

TEST(RandomPool, ThreadPoolIdsAreDistinct) {
    std::set<Uuid> seen;
    for (std::size_t i = 0; i < 3 * RandomPool::kBlockSize / 16; ++i) {
        auto id = Uuid::new_v4();
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(seen.insert(*id).second);
    }
}

// A forked child holds a copy of its parent's buffered bytes; the next id of
// each must still differ.
TEST(RandomPool, AForkedChildDoesNotRepeatItsParentsIds) {
    ASSERT_TRUE(Uuid::new_v4().has_value());  // the parent's pool now holds a block
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto id = Uuid::new_v4();
        const Uuid::Bytes bytes = id ? id->bytes() : Uuid::Bytes{};
        const bool written = write(pipe_ends[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        _exit(written ? 0 : 1);
    }
    const auto parent_id = Uuid::new_v4();
    ASSERT_TRUE(parent_id.has_value());
    Uuid::Bytes child_bytes{};
    ASSERT_EQ(read(pipe_ends[0], child_bytes.data(), child_bytes.size()), static_cast<ssize_t>(child_bytes.size()));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    EXPECT_FALSE(Uuid(child_bytes).is_nil());
    EXPECT_NE(Uuid(child_bytes), *parent_id);
}

}  // namespace
}  // namespace hm
