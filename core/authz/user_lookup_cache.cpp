/*
 * Keeps the bounded lookup cache behind one mutex: get hides expired entries without removing
 * them, while insert stamps an expiry from the injected clock and trims the map by insertion
 * order.
 */
#include "core/authz/user_lookup_cache.hpp"

#include "base/keyed_hash.hpp"

namespace hm::authz {

std::size_t UserLookupCache::KeyHash::operator()(const Key& key) const noexcept {
    return base::keyed_hash(key.tenant, key.user_id);
}

std::optional<std::optional<User>> UserLookupCache::get(const Key& key) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    if (now_() >= it->second.expires_at) return std::nullopt;
    return it->second.user;
}

void UserLookupCache::insert(const Key& key, std::optional<User> user) {
    // The clock is read before the lock is taken; a found user gets 30 seconds and an absence gets
    // 5.
    const Clock::time_point expires_at = now_() + (user ? kUserLifetime : kAbsenceLifetime);
    std::lock_guard lock(mutex_);
    const auto [it, added] = entries_.insert_or_assign(key, Entry{expires_at, std::move(user)});
    if (added) insertion_order_.push_back(key);
    // Each key in the map appears once in the deque, because a replaced key is not pushed again,
    // so popping the front always drops the oldest key.
    while (entries_.size() > kCapacity && !insertion_order_.empty()) {
        entries_.erase(insertion_order_.front());
        insertion_order_.pop_front();
    }
}

std::size_t UserLookupCache::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace hm::authz
