// Random bytes for identifiers, drawn from the operating system a block at a
// time: one system call serves hundreds of ids instead of one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <utility>

#include "core/json/mapped_pages.hpp"

namespace hm {

class RandomPool {
public:
    // Fills `out` completely or returns false.
    using Source = bool (*)(std::uint8_t* out, std::size_t size) noexcept;

    static constexpr std::size_t kBlockSize = 4096;

    // How a pool keeps a child process, which holds a copy of the buffered
    // block, from handing out the bytes its parent hands out too.
    enum class ForkCheck {
        wiped_pages,  // the kernel zeroes the buffer in the child: nothing to do per draw
        process_id,   // each draw compares the process id with the buffer's owner (a system call)
    };

    // A pool whose buffer lies in pages of its own, wiped in any child where
    // the kernel allows it, else checked by process id (which `check` may
    // also ask for). The error is the system's errno when no pages are had.
    [[nodiscard]] static std::expected<RandomPool, int> create(Source source,
                                                               ForkCheck check = ForkCheck::wiped_pages) noexcept;

    // Hands out bytes not handed out before; false (and nothing written) when
    // the source fails. Requests larger than a quarter block go straight to
    // the source.
    [[nodiscard]] bool fill(std::uint8_t* out, std::size_t size) noexcept;

    // Forgets the buffered bytes, so that the next fill draws afresh.
    void discard() noexcept;

private:
    struct Buffer;

    RandomPool(Source source, MappedPages pages, pid_t owner) noexcept
        : source_(source), pages_(std::move(pages)), owner_(owner) {}

    [[nodiscard]] Buffer& buffer() const noexcept { return *static_cast<Buffer*>(pages_.data()); }

    Source source_;
    MappedPages pages_;
    // The process the buffer belongs to; 0 when the kernel wipes it in a child.
    pid_t owner_;
};

// Random bytes straight from the operating system (getrandom). False when it cannot supply them.
[[nodiscard]] bool os_random(std::uint8_t* out, std::size_t size) noexcept;

// Random bytes from this thread's pool over os_random. A child process never
// hands out bytes its parent buffered, whichever call made it. False when the
// system cannot supply them.
[[nodiscard]] bool fill_random(std::uint8_t* out, std::size_t size) noexcept;

}  // namespace hm
