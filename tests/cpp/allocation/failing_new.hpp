// An operator new that can be told to fail: this test program replaces the
// global allocation functions, so that every allocation of the code under
// test can be made to throw std::bad_alloc in turn.
#pragma once

#include <cstddef>

namespace hm::testing {

// From now on, the allocation `n` calls ahead (1 = the next) throws; later
// ones succeed again.
void fail_allocation_after(std::size_t n) noexcept;
// No allocation fails.
void stop_failing_allocations() noexcept;
// Whether the armed failure has happened since it was armed.
[[nodiscard]] bool allocation_failed() noexcept;

}  // namespace hm::testing
