// A small cache of user lookups by (tenant, user id): found users for 30
// seconds, absences for 5, at most 4096 entries, the oldest evicted first.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/models/user.hpp"

namespace hm::authz {

class UserLookupCache {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    static constexpr Clock::duration kUserLifetime = std::chrono::seconds(30);
    static constexpr Clock::duration kAbsenceLifetime = std::chrono::seconds(5);
    static constexpr std::size_t kCapacity = 4096;

    struct Key {
        std::string tenant;
        std::string user_id;
        friend bool operator==(const Key&, const Key&) = default;
    };

    UserLookupCache() : UserLookupCache([] { return Clock::now(); }) {}
    // `now` reads the monotonic clock; tests pass one they can move.
    explicit UserLookupCache(Now now) : now_(std::move(now)) {}

    // A hit (the user, or a cached absence) while the entry has not expired;
    // nothing on a miss. Expired entries stay until overwritten or evicted.
    [[nodiscard]] std::optional<std::optional<User>> get(const Key& key) const;

    // Caches a store lookup's result. A key already present keeps its place
    // in the eviction order.
    void insert(const Key& key, std::optional<User> user);

    [[nodiscard]] std::size_t size() const;

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct Entry {
        Clock::time_point expires_at;
        std::optional<User> user;
    };

    Now now_;
    mutable std::mutex mutex_;
    std::unordered_map<Key, Entry, KeyHash> entries_;
    std::deque<Key> insertion_order_;
};

}  // namespace hm::authz
