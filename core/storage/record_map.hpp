// The map-of-records-behind-a-lock that the in-memory stores are built on
// (SequencedRecordMap where a lookup must pick the first stored of several).
// Each member function takes the lock once and hands out copies, never
// references into the map.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/models/locked.hpp"
#include "core/models/text_hash.hpp"

namespace hm::storage {

using TextHash = hm::TextHash;

template <typename Record, typename Key = std::string, typename Hash = TextHash, typename Equal = std::equal_to<>>
class RecordMap {
public:
    using Map = std::unordered_map<Key, Record, Hash, Equal>;

    template <typename F>
    decltype(auto) read(F&& f) const {
        return map_.read(std::forward<F>(f));
    }
    template <typename F>
    decltype(auto) write(F&& f) {
        return map_.write(std::forward<F>(f));
    }

    template <typename K>
    [[nodiscard]] std::optional<Record> find(const K& key) const {
        return read([&](const Map& map) -> std::optional<Record> {
            auto it = map.find(key);
            if (it == map.end()) return std::nullopt;
            return it->second;
        });
    }

    // Copies of the records that satisfy `keep`, in map order: it follows the
    // keyed hash, so it differs between processes and no listing relies on it.
    template <typename Predicate>
    [[nodiscard]] std::vector<Record> copy_if(Predicate&& keep) const {
        return read([&](const Map& map) {
            std::vector<Record> out;
            for (const auto& [key, record] : map)
                if (keep(record)) out.push_back(record);
            return out;
        });
    }

    [[nodiscard]] std::vector<Record> copy_all() const {
        return copy_if([](const Record&) { return true; });
    }

    // Stores a copy of `record` unless the key is taken; false when it was.
    // The test and the insert happen under one hold of the lock.
    bool insert_new(const Key& key, const Record& record) {
        return write([&](Map& map) { return map.try_emplace(key, record).second; });
    }

    // Replaces the record stored under the key with a copy of `record`; false
    // (and nothing stored) when there is none.
    template <typename K>
    bool replace_existing(const K& key, const Record& record) {
        return write([&](Map& map) {
            auto it = map.find(key);
            if (it == map.end()) return false;
            it->second = record;
            return true;
        });
    }

    // Stores `record` under the key, replacing any record already there.
    void insert_or_replace(const Key& key, Record record) {
        write([&](Map& map) { map.insert_or_assign(key, std::move(record)); });
    }

    template <typename K>
    bool erase(const K& key) {
        return write([&](Map& map) {
            auto it = map.find(key);
            if (it == map.end()) return false;
            map.erase(it);
            return true;
        });
    }

    // Removes every record that satisfies `remove`; the number removed.
    template <typename Predicate>
    std::size_t erase_if(Predicate&& remove) {
        return write([&](Map& map) {
            return static_cast<std::size_t>(std::erase_if(map, [&](const auto& entry) { return remove(entry.second); }));
        });
    }

    // Runs `change` on the record stored under the key, under the write lock.
    // Nothing when there is none; otherwise what `change` returned (or true
    // for a `change` that returns nothing).
    template <typename K, typename Change>
    auto modify(const K& key, Change&& change) {
        using Returned = std::invoke_result_t<Change, Record&>;
        using Out = std::conditional_t<std::is_void_v<Returned>, bool, Returned>;
        return write([&](Map& map) -> std::optional<Out> {
            auto it = map.find(key);
            if (it == map.end()) return std::nullopt;
            if constexpr (std::is_void_v<Returned>) {
                change(it->second);
                return true;
            } else {
                return change(it->second);
            }
        });
    }

private:
    Locked<Map> map_;
};

}  // namespace hm::storage
