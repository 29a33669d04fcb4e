#include "core/json/random_pool.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace hm {

// Lies in the pool's pages. Fresh pages, and pages the kernel wiped in a
// child, read as an empty pool, which refills from the source.
struct RandomPool::Buffer {
    // The bytes yet to hand out are the last `remaining` of `block`.
    std::size_t remaining = 0;
    std::uint8_t block[kBlockSize] = {};
};

std::expected<RandomPool, int> RandomPool::create(Source source, ForkCheck check) noexcept {
    auto pages = MappedPages::map(sizeof(Buffer));
    if (!pages) return std::unexpected(pages.error());
    // Pages a child keeps would hand it the parent's block: hold none then.
    // An unbuffered pool takes this same road, so it is the road tests walk.
    const bool wiped_in_children = check == ForkCheck::wiped_pages && pages->wipe_on_fork();
    if (!wiped_in_children) return RandomPool(source, std::nullopt);
    std::construct_at(static_cast<Buffer*>(pages->data()));
    return RandomPool(source, std::move(*pages));
}

bool RandomPool::fill(std::uint8_t* out, std::size_t size) noexcept {
    if (size > kBlockSize / 4 || !pages_) return source_(out, size);
    Buffer& buffer = this->buffer();
    if (buffer.remaining < size) {
        if (!source_(buffer.block, kBlockSize)) {
            discard();
            return false;
        }
        buffer.remaining = kBlockSize;
    }
    std::uint8_t* next = buffer.block + (kBlockSize - buffer.remaining);
    std::memcpy(out, next, size);
    // Bytes handed out are not kept: what stays in memory is only what is yet to come.
    std::memset(next, 0, size);
    buffer.remaining -= size;
    return true;
}

void RandomPool::discard() noexcept {
    if (!pages_) return;
    Buffer& buffer = this->buffer();
    std::memset(buffer.block, 0, kBlockSize);
    buffer.remaining = 0;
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

bool fill_random(std::uint8_t* out, std::size_t size) noexcept {
    thread_local std::optional<RandomPool> pool;
    if (!pool) {
        auto made = RandomPool::create(&os_random);
        // Without pages for a pool this draw goes straight to the system; the
        // next one tries again.
        if (!made) return os_random(out, size);
        pool.emplace(std::move(*made));
    }
    return pool->fill(out, size);
}

}  // namespace hm
