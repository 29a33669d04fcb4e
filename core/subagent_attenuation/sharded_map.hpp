// A hash map split into shards, each behind its own read-write lock, so
// callers working on different keys rarely wait for one another. Entries are
// reached only through calls that take and release one shard lock, never two
// at once, so no lock outlives a call and no call can deadlock with another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/models/locked.hpp"

namespace hm::subagent {

template <typename Key, typename Value, typename Hash = std::hash<Key>, std::size_t ShardCount = 16>
class ShardedMap {
    static_assert(ShardCount > 0);

public:
    using Map = std::unordered_map<Key, Value, Hash>;

    ShardedMap() = default;
    ShardedMap(const ShardedMap&) = delete;
    ShardedMap& operator=(const ShardedMap&) = delete;

    // Runs `f` on the entry under its shard's read lock. Nothing without an
    // entry; otherwise what `f` returned (true for an `f` that returns nothing).
    template <typename F>
    auto visit(const Key& key, F&& f) const {
        return on_entry<const Value&>(shard(key), key, std::forward<F>(f));
    }

    // Runs `f` on the entry under its shard's write lock; results as visit.
    template <typename F>
    auto modify(const Key& key, F&& f) {
        return on_entry<Value&>(shard(key), key, std::forward<F>(f));
    }

    // Runs `f` on the entry under its shard's write lock, creating a
    // default-constructed entry first when there is none.
    template <typename F>
    decltype(auto) upsert(const Key& key, F&& f) {
        return shard(key).write([&](Map& map) -> decltype(auto) { return std::forward<F>(f)(map[key]); });
    }

    [[nodiscard]] bool contains(const Key& key) const {
        return shard(key).read([&](const Map& map) { return map.contains(key); });
    }

    // A copy of the entry.
    [[nodiscard]] std::optional<Value> get(const Key& key) const {
        return visit(key, [](const Value& value) { return value; });
    }

    // Stores the value unless the key has an entry; whether it was stored.
    bool insert_if_absent(const Key& key, Value value) {
        return shard(key).write([&](Map& map) { return map.try_emplace(key, std::move(value)).second; });
    }

    // Stores the value unless the key has an entry; a copy of the entry that
    // was there, nothing when the value was stored.
    std::optional<Value> insert_or_get(const Key& key, Value value) {
        return shard(key).write([&](Map& map) -> std::optional<Value> {
            auto [it, stored] = map.try_emplace(key, std::move(value));
            if (stored) return std::nullopt;
            return it->second;
        });
    }

    void insert_or_assign(const Key& key, Value value) {
        shard(key).write([&](Map& map) { map.insert_or_assign(key, std::move(value)); });
    }

    // Removes the entry and hands it over.
    std::optional<Value> take(const Key& key) {
        return shard(key).write([&](Map& map) -> std::optional<Value> {
            auto node = map.extract(key);
            if (node.empty()) return std::nullopt;
            return std::move(node.mapped());
        });
    }

    bool erase(const Key& key) {
        return shard(key).write([&](Map& map) { return map.erase(key) > 0; });
    }

    // Calls f(key, value) for every entry, one shard after the other, each
    // under its read lock in turn. `f` must not call back into this map.
    template <typename F>
    void for_each(F&& f) const {
        for (const Shard& s : shards_)
            s.map.read([&](const Map& map) {
                for (const auto& [key, value] : map) f(key, value);
            });
    }

    // Not a snapshot: shards are counted one after the other.
    [[nodiscard]] std::size_t size() const {
        std::size_t total = 0;
        for (const Shard& s : shards_) total += s.map.read([](const Map& map) { return map.size(); });
        return total;
    }

private:
    // Own cache line per shard, so two threads on neighbouring shards do not
    // contend for the same line of memory.
    struct alignas(64) Shard {
        Locked<Map> map;
    };

    // Spreads the key's hash before taking the shard, so hashes whose low bits
    // vary little still use every shard.
    static std::size_t shard_index(const Key& key) noexcept {
        std::uint64_t h = static_cast<std::uint64_t>(Hash{}(key));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h % ShardCount);
    }
    const Locked<Map>& shard(const Key& key) const { return shards_[shard_index(key)].map; }
    Locked<Map>& shard(const Key& key) { return shards_[shard_index(key)].map; }

    template <typename Ref, typename Lock, typename F>
    static auto on_entry(Lock& lock, const Key& key, F&& f) {
        using Returned = std::invoke_result_t<F, Ref>;
        using Out = std::conditional_t<std::is_void_v<Returned>, bool, Returned>;
        auto body = [&](auto& map) -> std::optional<Out> {
            auto it = map.find(key);
            if (it == map.end()) return std::nullopt;
            if constexpr (std::is_void_v<Returned>) {
                std::forward<F>(f)(it->second);
                return true;
            } else {
                return std::forward<F>(f)(it->second);
            }
        };
        if constexpr (std::is_const_v<Lock>) {
            return lock.read(body);
        } else {
            return lock.write(body);
        }
    }

    std::array<Shard, ShardCount> shards_;
};

// A sharded map whose entries carry nothing but their key.
template <typename Key, typename Hash = std::hash<Key>, std::size_t ShardCount = 16>
using ShardedSet = ShardedMap<Key, std::monostate, Hash, ShardCount>;

}  // namespace hm::subagent
