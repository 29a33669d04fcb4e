/*
 * Replaces every global operator new and delete form with malloc and free wrappers. An armed
 * countdown makes exactly one chosen allocation throw std::bad_alloc, and the nothrow forms turn
 * that into a null return through try_allocate. fail_allocation_after clears the flag before
 * arming, so allocation_failed reports only failures since the last arming.
 * stop_failing_allocations disarms.
 */
#include "tests/cpp/allocation/failing_new.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace hm::testing {
namespace {

// Calls left before the failure; 0 when none is armed. Process-wide, as the
// allocation functions are.
std::atomic<std::size_t> calls_left{0};
std::atomic<bool> failed{false};

void* allocate(std::size_t size) {
    // The load test skips fetch_sub while disarmed, so the counter never wraps below zero. With n
    // = 2, the first call takes it from 2 to 1 and passes, the second takes it from 1 to 0 and
    // throws, and later calls see 0 and succeed.
    if (calls_left.load(std::memory_order_relaxed) != 0 && calls_left.fetch_sub(1, std::memory_order_relaxed) == 1) {
        failed.store(true, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
    // A zero-byte request is rounded to 1 so that malloc returns a distinct non-null pointer, as
    // operator new must.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* try_allocate(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void fail_allocation_after(std::size_t n) noexcept {
    failed.store(false, std::memory_order_relaxed);
    calls_left.store(n, std::memory_order_relaxed);
}

void stop_failing_allocations() noexcept { calls_left.store(0, std::memory_order_relaxed); }

bool allocation_failed() noexcept { return failed.load(std::memory_order_relaxed); }

}  // namespace hm::testing

void* operator new(std::size_t size) { return hm::testing::allocate(size); }
void* operator new[](std::size_t size) { return hm::testing::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return hm::testing::try_allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return hm::testing::try_allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
