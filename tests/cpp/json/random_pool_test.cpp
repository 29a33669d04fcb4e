#include "core/json/random_pool.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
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

// The two ways a pool keeps a child from repeating its parent, and how many
// 16-byte ids each serves with one call of the source. The unbuffered pool is
// made through the branch a kernel's refusal to wipe the pages takes, so
// these cases hold that branch too.
struct Mode {
    const char* name;
    RandomPool::ForkCheck check;
    std::size_t ids_per_source_call;
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

const Mode kModes[] = {
    {"wiped_pages", RandomPool::ForkCheck::wiped_pages, RandomPool::kBlockSize / 16},
    {"unbuffered", RandomPool::ForkCheck::unbuffered, 1},
};

class PoolMode : public testing::TestWithParam<Mode> {};

TEST_P(PoolMode, HandsOutTheSourcesBytesInOrderNeverTwice) {
    source_calls = 0;
    next_byte = 1;
    auto pool = RandomPool::create(&counting_source, GetParam().check);
    ASSERT_TRUE(pool.has_value());
    const std::size_t ids = 2 * RandomPool::kBlockSize / 16;
    std::vector<std::array<std::uint8_t, 16>> drawn(ids);
    for (auto& id : drawn) ASSERT_TRUE(pool->fill(id.data(), id.size()));
    EXPECT_EQ(static_cast<std::size_t>(source_calls), ids / GetParam().ids_per_source_call);
    // The counting source's bytes run 1, 2, ...: the pool hands them out in order.
    std::uint8_t expected = 1;
    for (const auto& id : drawn)
        for (std::uint8_t b : id) EXPECT_EQ(b, expected++);
}

TEST_P(PoolMode, AFailingSourceIsAnErrorEveryTime) {
    source_calls = 0;
    auto pool = RandomPool::create(&failing_source, GetParam().check);
    ASSERT_TRUE(pool.has_value());
    std::array<std::uint8_t, 16> id{};
    EXPECT_FALSE(pool->fill(id.data(), id.size()));
    EXPECT_FALSE(pool->fill(id.data(), id.size()));
    std::vector<std::uint8_t> big(RandomPool::kBlockSize);
    EXPECT_FALSE(pool->fill(big.data(), big.size()));
    EXPECT_EQ(source_calls, 3);
}

INSTANTIATE_TEST_SUITE_P(RandomPool, PoolMode, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

// Without a block, each request is one call of the source for exactly the
// bytes asked for: none are kept for a later request, and none are skipped.
TEST(RandomPool, AnUnbufferedPoolAsksTheSourceForEachRequest) {
    source_calls = 0;
    next_byte = 1;
    auto pool = RandomPool::create(&counting_source, RandomPool::ForkCheck::unbuffered);
    ASSERT_TRUE(pool.has_value());
    constexpr std::size_t kQuarter = RandomPool::kBlockSize / 4;
    std::uint8_t expected = 1;
    int calls = 0;
    for (const std::size_t size : {std::size_t{1}, std::size_t{16}, kQuarter, kQuarter + 1, RandomPool::kBlockSize}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> drawn(size);
        ASSERT_TRUE(pool->fill(drawn.data(), drawn.size()));
        EXPECT_EQ(source_calls, ++calls);
        for (std::uint8_t b : drawn) EXPECT_EQ(b, expected++);
        pool->discard();  // nothing to forget
    }
}

TEST(RandomPool, LargeRequestsAndDiscardGoToTheSource) {
    source_calls = 0;
    auto pool = RandomPool::create(&counting_source);
    ASSERT_TRUE(pool.has_value());
    std::vector<std::uint8_t> big(RandomPool::kBlockSize);
    ASSERT_TRUE(pool->fill(big.data(), big.size()));
    EXPECT_EQ(source_calls, 1);
    std::array<std::uint8_t, 16> id{};
    ASSERT_TRUE(pool->fill(id.data(), id.size()));
    ASSERT_TRUE(pool->fill(id.data(), id.size()));
    EXPECT_EQ(source_calls, 2);
    pool->discard();
    ASSERT_TRUE(pool->fill(id.data(), id.size()));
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

// The calls that make a child process with a copy of this one's memory. Only
// fork() runs the pthread_atfork handlers.
struct Spawn {
    const char* name;
    pid_t (*make_child)();
};

void PrintTo(const Spawn& spawn, std::ostream* out) { *out << spawn.name; }

const Spawn kSpawns[] = {
    {"fork", [] { return fork(); }},
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    {"underscore_fork", [] { return _Fork(); }},
#endif
    {"raw_clone", [] { return static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0)); }},
};

class ChildProcess : public testing::TestWithParam<Spawn> {
protected:
    // Runs `work` in a child made by the spawn under test; `work` fills the
    // `size` bytes it is handed (allocated here, so the child allocates
    // nothing), which the child sends back before it exits. Returns them, or
    // nothing when the child failed.
    template <class Work>
    std::vector<std::uint8_t> run_in_child(std::size_t size, Work work) {
        std::vector<std::uint8_t> sent(size);
        int ends[2];
        if (pipe(ends) != 0) return {};
        const pid_t child = GetParam().make_child();
        if (child == 0) {
            close(ends[0]);
            const bool done = work(sent.data());
            const bool written = done && write(ends[1], sent.data(), size) == static_cast<ssize_t>(size);
            _exit(written ? 0 : 1);
        }
        close(ends[1]);
        std::vector<std::uint8_t> received;
        std::uint8_t chunk[4096];
        for (ssize_t got; child > 0 && (got = read(ends[0], chunk, sizeof chunk)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            received.insert(received.end(), chunk, chunk + got);
        }
        close(ends[0]);
        int status = 0;
        const bool exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                            WEXITSTATUS(status) == 0;
        return exited && received.size() == size ? received : std::vector<std::uint8_t>{};
    }
};

// In either mode a child's first draw comes from the source, not from a block
// it shares with its parent; the parent carries on where it was.
TEST_P(ChildProcess, AChildsFirstDrawComesFromTheSource) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        next_byte = 1;
        auto pool = RandomPool::create(&counting_source, mode.check);
        ASSERT_TRUE(pool.has_value());
        std::array<std::uint8_t, 16> bytes{};
        ASSERT_TRUE(pool->fill(bytes.data(), bytes.size()));  // 1..16; a block holds 17.. next
        constexpr std::uint8_t kChildFirst = 0xa0;
        const auto child = run_in_child(bytes.size(), [&](std::uint8_t* out) {
            next_byte = kChildFirst;  // the bytes the source makes in the child
            return pool->fill(out, bytes.size());
        });
        ASSERT_EQ(child.size(), bytes.size()) << "the child failed";
        for (std::size_t i = 0; i < child.size(); ++i) EXPECT_EQ(child[i], kChildFirst + i);
        ASSERT_TRUE(pool->fill(bytes.data(), bytes.size()));
        for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 17 + i);
    }
}

constexpr std::size_t kIdsEach = 1000;

// Draws `count` ids into `out`, 16 bytes each; false on the first failure.
bool draw_ids(std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, out += sizeof(Uuid::Bytes)) {
        const auto id = Uuid::new_v4();
        if (!id) return false;
        std::memcpy(out, id->bytes().data(), sizeof(Uuid::Bytes));
    }
    return true;
}

std::set<Uuid> as_ids(const std::vector<std::uint8_t>& bytes) {
    std::set<Uuid> ids;
    for (std::size_t i = 0; i + sizeof(Uuid::Bytes) <= bytes.size(); i += sizeof(Uuid::Bytes)) {
        Uuid::Bytes id;
        std::memcpy(id.data(), bytes.data() + i, id.size());
        ids.insert(Uuid(id));
    }
    return ids;
}

// The thread's pool: neither side may hand out an id the other does.
TEST_P(ChildProcess, ParentAndChildDrawDifferentIds) {
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Uuid::new_v4().has_value());  // a block, partly used
    const std::size_t size = kIdsEach * sizeof(Uuid::Bytes);
    const auto child_ids = as_ids(run_in_child(size, [](std::uint8_t* out) { return draw_ids(out, kIdsEach); }));
    ASSERT_EQ(child_ids.size(), kIdsEach) << "the child failed";
    std::vector<std::uint8_t> parent_bytes(size);
    ASSERT_TRUE(draw_ids(parent_bytes.data(), kIdsEach));
    std::size_t common = 0;
    for (const Uuid& id : as_ids(parent_bytes)) common += child_ids.count(id);
    EXPECT_EQ(common, 0u) << "ids both the parent and the child drew";
}

INSTANTIATE_TEST_SUITE_P(RandomPool, ChildProcess, testing::ValuesIn(kSpawns),
                         [](const testing::TestParamInfo<Spawn>& info) { return std::string(info.param.name); });

// Memory the system will not map is an error value, not an abort.
TEST(RandomPool, PagesTheSystemRefusesAreAnErrorValue) {
    EXPECT_EXIT(
        {
            const rlimit no_more_memory{};  // zero bytes of address space
            const bool limited = setrlimit(RLIMIT_AS, &no_more_memory) == 0;
            const auto pool = RandomPool::create(&counting_source);
            _exit(limited && !pool && pool.error() == ENOMEM ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hm
