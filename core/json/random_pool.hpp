// Random bytes for identifiers, drawn from the operating system a block at a
// time: one system call serves hundreds of ids instead of one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hm {

class RandomPool {
public:
    // Fills `out` completely or returns false.
    using Source = bool (*)(std::uint8_t* out, std::size_t size) noexcept;

    static constexpr std::size_t kBlockSize = 4096;

    explicit RandomPool(Source source) noexcept : source_(source) {}

    // Hands out bytes not handed out before; false (and nothing written) when
    // the source fails. Requests larger than a quarter block go straight to
    // the source.
    [[nodiscard]] bool fill(std::uint8_t* out, std::size_t size) noexcept;

    // Forgets the buffered bytes, so that the next fill draws afresh.
    void discard() noexcept;

private:
    Source source_;
    std::array<std::uint8_t, kBlockSize> block_{};
    std::size_t used_ = kBlockSize;
};

// Random bytes straight from the operating system (getrandom). False when it cannot supply them.
[[nodiscard]] bool os_random(std::uint8_t* out, std::size_t size) noexcept;

// Random bytes from this thread's pool over os_random. A forked child never
// hands out bytes its parent buffered. False when the system cannot supply them.
[[nodiscard]] bool fill_random(std::uint8_t* out, std::size_t size) noexcept;

}  // namespace hm
