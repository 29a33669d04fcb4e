// A value behind a read-write lock that is only ever reached through a
// callback, so no lock outlives the call that took it.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <utility>

namespace hm {

template <typename T>
class Locked {
public:
    Locked() = default;
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // Runs `f` on the value under the shared (read) lock.
    template <typename F>
    std::invoke_result_t<F, const T&> read(F&& f) const {
        std::shared_lock lock(mutex_);
        return std::forward<F>(f)(std::as_const(value_));
    }

    // Runs `f` on the value under the exclusive (write) lock.
    template <typename F>
    std::invoke_result_t<F, T&> write(F&& f) {
        std::unique_lock lock(mutex_);
        return std::forward<F>(f)(value_);
    }

private:
    mutable std::shared_mutex mutex_;
    T value_{};
};

}  // namespace hm
