#include "core/json/random_pool.hpp"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace hm {

bool RandomPool::fill(std::uint8_t* out, std::size_t size) noexcept {
    if (size > kBlockSize / 4) return source_(out, size);
    if (kBlockSize - used_ < size) {
        if (!source_(block_.data(), block_.size())) {
            discard();
            return false;
        }
        used_ = 0;
    }
    std::memcpy(out, block_.data() + used_, size);
    // Bytes handed out are not kept: what stays in memory is only what is yet to come.
    std::memset(block_.data() + used_, 0, size);
    used_ += size;
    return true;
}

void RandomPool::discard() noexcept {
    std::memset(block_.data(), 0, block_.size());
    used_ = kBlockSize;
}

bool os_random(std::uint8_t* out, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

namespace {

// Bumped in every forked child: a child holds copies of its parent's pools,
// and must not hand out the same bytes as the parent.
std::atomic<std::uint64_t> fork_generation{0};

void after_fork_in_child() noexcept { fork_generation.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

bool fill_random(std::uint8_t* out, std::size_t size) noexcept {
    static const bool watching_forks = pthread_atfork(nullptr, nullptr, &after_fork_in_child) == 0;
    // Without the fork handler every draw goes to the system.
    if (!watching_forks) return os_random(out, size);
    thread_local RandomPool pool(&os_random);
    thread_local std::uint64_t generation = 0;
    const std::uint64_t now = fork_generation.load(std::memory_order_relaxed);
    if (generation != now) {
        pool.discard();
        generation = now;
    }
    return pool.fill(out, size);
}

}  // namespace hm
