// The map-of-records-behind-a-lock that the in-memory stores are built on.
// Each member function takes the lock once and hands out copies, never
// references into the map.
//
// A map that keeps store order also numbers each record when it is first
// stored, so a lookup that several records can answer picks the earliest: the
// map's own order follows the keyed hash and so changes from process to
// process. Replacing a record keeps its number; erasing drops it, so a record
// stored again under the same key counts as stored last. The number comes
// from a counter, never from the map's size, which falls when records are
// erased and would hand a new record a place before older ones.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Whether a map remembers the order its records were first stored in. Only
// the maps behind first-stored lookups keep it: the others pay nothing for it.
enum class StoreOrder : bool { untracked, kept };

template <typename Record, StoreOrder order = StoreOrder::untracked, typename Key = std::string,
          typename Hash = TextHash, typename Equal = std::equal_to<>>
class RecordMap {
    static constexpr bool numbered = order == StoreOrder::kept;

    struct Numbered {
        explicit Numbered(const Record& r) : record(r) {}
        explicit Numbered(Record&& r) : record(std::move(r)) {}

        std::uint64_t sequence = 0;  // order of first storing; never reused
        Record record;
    };
    using Slot = std::conditional_t<numbered, Numbered, Record>;

public:
    using Map = std::unordered_map<Key, Slot, Hash, Equal>;

    // The map itself, under the lock, for work the members below do not
    // cover. Not offered when store order is kept: a record stored through
    // it would get no number.
    template <typename F>
        requires(!numbered)
    decltype(auto) read(F&& f) const {
        return state_.read([&](const State& state) -> decltype(auto) { return std::forward<F>(f)(state.entries); });
    }
    template <typename F>
        requires(!numbered)
    decltype(auto) write(F&& f) {
        return state_.write([&](State& state) -> decltype(auto) { return std::forward<F>(f)(state.entries); });
    }

    template <typename K>
    [[nodiscard]] std::optional<Record> find(const K& key) const {
        return state_.read([&](const State& state) -> std::optional<Record> {
            auto it = state.entries.find(key);
            if (it == state.entries.end()) return std::nullopt;
            return record_of(it->second);
        });
    }

    // The earliest stored record that satisfies `match`: one pass over all.
    template <typename Predicate>
        requires numbered
    [[nodiscard]] std::optional<Record> first_stored_if(Predicate&& match) const {
        return state_.read([&](const State& state) -> std::optional<Record> {
            const Numbered* first = nullptr;
            for (const auto& [key, slot] : state.entries)
                if ((first == nullptr || slot.sequence < first->sequence) && match(slot.record)) first = &slot;
            if (first == nullptr) return std::nullopt;
            return first->record;
        });
    }

    // Copies of the records that satisfy `keep`, in map order: it follows the
    // keyed hash, so it differs between processes and no listing relies on it.
    template <typename Predicate>
    [[nodiscard]] std::vector<Record> copy_if(Predicate&& keep) const {
        return state_.read([&](const State& state) {
            std::vector<Record> out;
            for (const auto& [key, slot] : state.entries)
                if (keep(record_of(slot))) out.push_back(record_of(slot));
            return out;
        });
    }

    [[nodiscard]] std::vector<Record> copy_all() const {
        return copy_if([](const Record&) { return true; });
    }

    // Stores a copy of `record` as the latest unless the key is taken; false
    // when it was. The test and the insert happen under one hold of the lock.
    bool insert_new(const Key& key, const Record& record) {
        return state_.write([&](State& state) {
            auto [it, inserted] = state.entries.try_emplace(key, record);
            if (inserted) number(state, it->second);
            return inserted;
        });
    }

    // Replaces the record stored under the key with a copy of `record`, in its
    // place; false (and nothing stored) when there is none.
    template <typename K>
    bool replace_existing(const K& key, const Record& record) {
        return state_.write([&](State& state) {
            auto it = state.entries.find(key);
            if (it == state.entries.end()) return false;
            record_of(it->second) = record;
            return true;
        });
    }

    // Stores `record` under the key: in the place of a record already there,
    // else as the latest.
    void insert_or_replace(const Key& key, Record record) {
        state_.write([&](State& state) {
            // try_emplace leaves `record` untouched when the key is taken.
            auto [it, inserted] = state.entries.try_emplace(key, std::move(record));
            if (inserted)
                number(state, it->second);
            else
                record_of(it->second) = std::move(record);
        });
    }

    template <typename K>
    bool erase(const K& key) {
        return state_.write([&](State& state) {
            auto it = state.entries.find(key);
            if (it == state.entries.end()) return false;
            state.entries.erase(it);
            return true;
        });
    }

    // Removes every record that satisfies `remove`; the number removed.
    template <typename Predicate>
    std::size_t erase_if(Predicate&& remove) {
        return state_.write([&](State& state) {
            return static_cast<std::size_t>(
                std::erase_if(state.entries, [&](const auto& entry) { return remove(record_of(entry.second)); }));
        });
    }

    // Runs `change` on the record stored under the key, under the write lock,
    // leaving it in its place. Nothing when there is none; otherwise what
    // `change` returned (or true for a `change` that returns nothing).
    template <typename K, typename Change>
    auto modify(const K& key, Change&& change) {
        using Returned = std::invoke_result_t<Change, Record&>;
        using Out = std::conditional_t<std::is_void_v<Returned>, bool, Returned>;
        return state_.write([&](State& state) -> std::optional<Out> {
            auto it = state.entries.find(key);
            if (it == state.entries.end()) return std::nullopt;
            if constexpr (std::is_void_v<Returned>) {
                change(record_of(it->second));
                return true;
            } else {
                return change(record_of(it->second));
            }
        });
    }

private:
    struct NoCounter {};
    struct State {
        Map entries;
        [[no_unique_address]] std::conditional_t<numbered, std::uint64_t, NoCounter> next_sequence{};
    };
    static_assert(numbered || sizeof(State) == sizeof(Map), "a map without store order carries no counter");

    static Record& record_of(Slot& slot) {
        if constexpr (numbered)
            return slot.record;
        else
            return slot;
    }
    static const Record& record_of(const Slot& slot) {
        if constexpr (numbered)
            return slot.record;
        else
            return slot;
    }

    // Gives a record just stored the next number, when store order is kept.
    static void number([[maybe_unused]] State& state, [[maybe_unused]] Slot& slot) {
        if constexpr (numbered) slot.sequence = state.next_sequence++;
    }

    Locked<State> state_;
};

}  // namespace hm::storage
