/*
 * Owns an anonymous private mapping rounded up to whole pages. Moving hands the mapping over and
 * leaves the source empty, and the owner unmaps it when destroyed or assigned anew.
 */
#include "core/json/mapped_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace hm {

std::expected<MappedPages, int> MappedPages::map(std::size_t size) noexcept {
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t unit = page > 0 ? static_cast<std::size_t>(page) : 4096;
    // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192 and 4096 stays 4096.
    const std::size_t whole = (size + unit - 1) / unit * unit;
    void* data = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return std::unexpected(errno);
    return MappedPages(data, whole);
}

MappedPages::MappedPages(MappedPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedPages& MappedPages::operator=(MappedPages&& other) noexcept {
    if (this != &other) {
        // A moved-from owner holds null, so it is skipped here and in the destructor.
        if (data_ != nullptr) munmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedPages::~MappedPages() {
    if (data_ != nullptr) munmap(data_, size_);
}

bool MappedPages::wipe_on_fork() noexcept {
#ifdef MADV_WIPEONFORK
    return madvise(data_, size_, MADV_WIPEONFORK) == 0;
#else
    return false;
#endif
}

}  // namespace hm
