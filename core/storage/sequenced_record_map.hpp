// A map of records behind a lock, like RecordMap, that also numbers each
// record in the order it was first stored. A lookup that several records can
// answer picks the earliest by that number: the map's own order follows the
// keyed hash and so changes from process to process.
//
// Replacing a record keeps its number; erasing drops it, so a record stored
// again under the same key counts as stored last.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/models/locked.hpp"
#include "core/models/text_hash.hpp"

namespace hm::storage {

template <typename Record>
class SequencedRecordMap {
public:
    template <typename K>
    [[nodiscard]] std::optional<Record> find(const K& key) const {
        return state_.read([&](const State& state) -> std::optional<Record> {
            auto it = state.entries.find(key);
            if (it == state.entries.end()) return std::nullopt;
            return it->second.record;
        });
    }

    // The earliest stored record that satisfies `match`: one pass over all.
    template <typename Predicate>
    [[nodiscard]] std::optional<Record> first_stored_if(Predicate&& match) const {
        return state_.read([&](const State& state) -> std::optional<Record> {
            const Entry* first = nullptr;
            for (const auto& [key, entry] : state.entries)
                if ((first == nullptr || entry.sequence < first->sequence) && match(entry.record)) first = &entry;
            if (first == nullptr) return std::nullopt;
            return first->record;
        });
    }

    // Copies of the records that satisfy `keep`, in map order (see RecordMap::copy_if).
    template <typename Predicate>
    [[nodiscard]] std::vector<Record> copy_if(Predicate&& keep) const {
        return state_.read([&](const State& state) {
            std::vector<Record> out;
            for (const auto& [key, entry] : state.entries)
                if (keep(entry.record)) out.push_back(entry.record);
            return out;
        });
    }

    [[nodiscard]] std::vector<Record> copy_all() const {
        return copy_if([](const Record&) { return true; });
    }

    // Stores a copy of `record` as the latest unless the key is taken; false when it was.
    bool insert_new(const std::string& key, const Record& record) {
        return state_.write([&](State& state) {
            const bool inserted = state.entries.try_emplace(key, state.next_sequence, record).second;
            if (inserted) ++state.next_sequence;
            return inserted;
        });
    }

    // Replaces the record stored under the key, in its place; false (and
    // nothing stored) when there is none.
    template <typename K>
    bool replace_existing(const K& key, const Record& record) {
        return modify(key, [&](Record& stored) { stored = record; });
    }

    // Stores `record` under the key: in the place of a record already there,
    // else as the latest.
    void insert_or_replace(const std::string& key, Record record) {
        state_.write([&](State& state) {
            auto it = state.entries.find(key);
            if (it != state.entries.end())
                it->second.record = std::move(record);
            else
                state.entries.emplace(key, Entry{state.next_sequence++, std::move(record)});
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

    // Runs `change` on the record stored under the key, under the write lock;
    // whether there was one.
    template <typename K, typename Change>
    bool modify(const K& key, Change&& change) {
        return state_.write([&](State& state) {
            auto it = state.entries.find(key);
            if (it == state.entries.end()) return false;
            change(it->second.record);
            return true;
        });
    }

private:
    struct Entry {
        std::uint64_t sequence;  // order of first storing; never reused
        Record record;
    };
    struct State {
        std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries;
        std::uint64_t next_sequence = 0;
    };

    Locked<State> state_;
};

}  // namespace hm::storage
