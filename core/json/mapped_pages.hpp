// Anonymous private memory in pages of its own, from mmap, unmapped when its
// owner goes.
#pragma once

#include <cstddef>
#include <expected>

namespace hm {

class MappedPages {
public:
    // At least `size` bytes, whole pages, zero-filled. The error is the system's errno.
    [[nodiscard]] static std::expected<MappedPages, int> map(std::size_t size) noexcept;

    MappedPages(MappedPages&& other) noexcept;
    MappedPages& operator=(MappedPages&& other) noexcept;
    ~MappedPages();

    // Asks the kernel to zero these pages in every child that gets a copy of
    // this process's memory, whichever call made it (MADV_WIPEONFORK, Linux
    // 4.14+). False when it refuses.
    [[nodiscard]] bool wipe_on_fork() noexcept;

    [[nodiscard]] void* data() const noexcept { return data_; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }

private:
    MappedPages(void* data, std::size_t size) noexcept : data_(data), size_(size) {}

    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace hm
