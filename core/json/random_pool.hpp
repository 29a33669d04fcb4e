// Random bytes for identifiers, drawn from the operating system a block at a
// time: one system call serves hundreds of ids instead of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "core/json/mapped_pages.hpp"

namespace hm {

class RandomPool {
public:
    // Fills `out` completely or returns false.
    using Source = bool (*)(std::uint8_t* out, std::size_t size) noexcept;

    static constexpr std::size_t kBlockSize = 4096;

    // How a pool keeps a child process, which holds a copy of its parent's
    // memory, from handing out the bytes its parent hands out too.
    enum class ForkCheck {
        wiped_pages,  // the block lies in pages the kernel zeroes in the child: nothing to do per draw
        // No block at all: every draw is a call of the source. What a pool
        // does where the kernel refuses to wipe its pages; asking for it
        // takes that very branch.
        unbuffered,
    };

    // A pool whose block lies in pages of its own, wiped in any child. Where
    // the kernel refuses to wipe them, or `check` asks for it, the pool keeps
    // no block and draws each request straight from the source; no check of
    // the process id would do instead, as a parent and its child can share
    // one (in two pid namespaces, or once a pid is reused). The error is the
    // system's errno when no pages are had for a block (asked for an
    // unbuffered pool too, which takes the road of a refused wipe).
    [[nodiscard]] static std::expected<RandomPool, int> create(Source source,
                                                               ForkCheck check = ForkCheck::wiped_pages) noexcept;

    // Hands out bytes not handed out before; false (and nothing written) when
    // the source fails. Requests larger than a quarter block, and every
    // request of a pool without a block, go straight to the source.
    [[nodiscard]] bool fill(std::uint8_t* out, std::size_t size) noexcept;

    // Forgets the buffered bytes, so that the next fill draws afresh.
    void discard() noexcept;

private:
    struct Buffer;

    RandomPool(Source source, std::optional<MappedPages> pages) noexcept
        : source_(source), pages_(std::move(pages)) {}

    [[nodiscard]] Buffer& buffer() const noexcept { return *static_cast<Buffer*>(pages_->data()); }

    Source source_;
    // The pages that hold the block, wiped in any child; none when unbuffered.
    std::optional<MappedPages> pages_;
};

// Random bytes straight from the operating system (getrandom). False when it cannot supply them.
[[nodiscard]] bool os_random(std::uint8_t* out, std::size_t size) noexcept;

// Random bytes from this thread's pool over os_random. A child process never
// hands out bytes its parent buffered, whichever call made it. False when the
// system cannot supply them.
[[nodiscard]] bool fill_random(std::uint8_t* out, std::size_t size) noexcept;

}  // namespace hm
