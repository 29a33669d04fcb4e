/*
 * Keeps run-scope records in one locked map plus two locked indexes from params key and from group
 * key to record ids in creation order. create stores the record, then appends its id to each index
 * in separate holds. The indexed listings walk an index's ids and look each one up in the records,
 * skipping ids with no record. Removals erase records only; sweep_expired prunes the ids of the
 * records it expires. Match-key lookups have no index and scan every record.
 */
#include "core/storage/in_memory_run_scope_store.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/json/uuid.hpp"

namespace hm::storage {
namespace {

// The instants the engine can represent: years 0 to 9999.
constexpr Instant kEarliest{-62'167'219'200, 0};
constexpr Instant kLatest{253'402'300'799, 999'999'999};

// `start` plus the budget, held within the representable years: a budget too
// large to represent simply never runs out in practice.
Instant add_budget(Instant start, std::int64_t budget_seconds) {
    // most and least are the largest and smallest budgets that keep the seconds inside the
    // representable range, so a budget near the int64 limits is cut down before it reaches
    // plus_seconds.
    const std::int64_t most = kLatest.seconds - start.seconds;
    const std::int64_t least = kEarliest.seconds - start.seconds;
    const Instant end = start.plus_seconds(std::clamp(budget_seconds, least, most));
    return std::clamp(end, kEarliest, kLatest);
}

// operator[] creates an empty list the first time a key is seen, so ids gather under each key in
// the order create runs.
void append_id(RecordMap<std::vector<std::string>>& index, const std::string& key, const std::string& id) {
    index.write([&](auto& lists) { lists[key].push_back(id); });
}

// Drops every id in `removed` from every list in one hold of the index lock; a list left empty
// stays in the map under its key.
void prune_ids(RecordMap<std::vector<std::string>>& index, const std::unordered_set<std::string>& removed) {
    index.write([&](auto& lists) {
        for (auto& [key, ids] : lists) std::erase_if(ids, [&](const std::string& id) { return removed.contains(id); });
    });
}

}  // namespace

Result<std::optional<RunScopeRecord>> InMemoryRunScopeStore::get(std::string_view id) const {
    return records_.find(id);
}

Result<std::vector<RunScopeRecord>> InMemoryRunScopeStore::list() const {
    return records_.copy_all();
}

Result<RunScopeRecord> InMemoryRunScopeStore::create(RunScopeParams params, std::string group_key,
                                                     std::string group_label, RunScopeLimits limits,
                                                     std::optional<std::int64_t> time_budget_seconds,
                                                     std::optional<std::string> match_key,
                                                     std::optional<std::string> note) {
    // A failed UUID generation becomes an Internal error, and nothing is stored.
    auto uuid = Uuid::new_v4();
    if (!uuid) return std::unexpected(AuthzError(ErrorKind::Internal, std::move(uuid.error())));

    // One clock reading serves both as created_at and as the start of the budget. With no
    // time_budget_seconds, the record expires kDefaultTimeBudgetSeconds (28'800 s) after now.
    const Instant now = clock_();
    RunScopeRecord record{
        .id = uuid->to_string(),
        .params = std::move(params),
        .group = {.label = std::move(group_label), .group_key = std::move(group_key), .note = std::nullopt},
        .limits = std::move(limits),
        .match_key = std::move(match_key),
        .note = std::move(note),
        .created_at = now,
        .expires_at = add_budget(now, time_budget_seconds.value_or(kDefaultTimeBudgetSeconds)),
        .invalidated = false,
    };

    // Three separate holds: a reader may briefly see the record before its ids
    // reach the indexes, which every index reader tolerates.
    records_.insert_or_replace(record.id, record);
    // `record` is still intact here because insert_or_replace takes its parameter by value and so
    // received a copy.
    append_id(params_key_index_, record.params.params_key, record.id);
    append_id(group_key_index_, record.group.group_key, record.id);
    return record;
}

// Erases only the record; index lookups skip its id from then on.
Result<bool> InMemoryRunScopeStore::remove(std::string_view id) {
    return records_.erase(id);
}

// Judges every record against one clock reading. Ids whose record is gone are skipped. If another
// place ever holds both locks, it must keep this index-then-records order.
template <typename Keep>
std::vector<RunScopeRecord> InMemoryRunScopeStore::list_indexed(const Index& index, std::string_view key,
                                                                Keep keep) const {
    // Index first, then records, both held: the only place two locks are held together.
    return index.read([&](const auto& lists) {
        return records_.read([&](const auto& records) {
            std::vector<RunScopeRecord> out;
            auto list = lists.find(key);
            if (list == lists.end()) return out;
            const Instant now = clock_();
            for (const std::string& id : list->second) {
                auto it = records.find(id);
                if (it != records.end() && keep(it->second, now)) out.push_back(it->second);
            }
            return out;
        });
    });
}

Result<std::vector<RunScopeRecord>> InMemoryRunScopeStore::list_unexpired_by_params_key(
    std::string_view params_key) const {
    return list_indexed(params_key_index_, params_key,
                        [](const RunScopeRecord& record, Instant now) { return !record.is_expired_at(now); });
}

Result<std::vector<RunScopeRecord>> InMemoryRunScopeStore::list_live_by_group_key(std::string_view group_key) const {
    return list_indexed(group_key_index_, group_key,
                        [](const RunScopeRecord& record, Instant now) { return record.is_live_at(now); });
}

// Records with no match_key never match, even when the argument is empty.
Result<std::vector<RunScopeRecord>> InMemoryRunScopeStore::list_unexpired_by_match_key(
    std::string_view match_key) const {
    return records_.read([&](const auto& records) {
        const Instant now = clock_();
        std::vector<RunScopeRecord> out;
        for (const auto& [id, record] : records)
            if (record.match_key && *record.match_key == match_key && !record.is_expired_at(now))
                out.push_back(record);
        return out;
    });
}

// Answers true when the id was found and flagged, including when it was already invalidated, and
// false for an unknown id. The record stays in the map and in its indexes.
Result<bool> InMemoryRunScopeStore::invalidate(std::string_view id) {
    return records_.modify(id, [](RunScopeRecord& record) { record.invalidated = true; }).has_value();
}

// Copies the id list under the index lock and releases it before taking the records lock, so it
// never holds both. A record created between the two holds survives. Ids already gone add zero, so
// the result counts records actually erased. The index keeps the ids.
std::uint64_t InMemoryRunScopeStore::remove_indexed(const Index& index, std::string_view key) {
    const std::vector<std::string> ids = index.find(key).value_or(std::vector<std::string>{});
    return records_.write([&](auto& records) {
        std::uint64_t removed = 0;
        for (const std::string& id : ids) removed += records.erase(id);
        return removed;
    });
}

Result<std::uint64_t> InMemoryRunScopeStore::remove_by_params_key(std::string_view params_key) {
    return remove_indexed(params_key_index_, params_key);
}

Result<std::uint64_t> InMemoryRunScopeStore::remove_by_group_key(std::string_view group_key) {
    return remove_indexed(group_key_index_, group_key);
}

// Works in three holds: it collects expired ids under a read hold, erases them under a write hold,
// then prunes both indexes. Every hold uses one `now`, so a record that expires between them waits
// for the next sweep. The count returned is the number collected, which can exceed the number
// erased if another call removed one in between.
Result<std::uint64_t> InMemoryRunScopeStore::sweep_expired() {
    const Instant now = clock_();
    const auto expired = records_.read([&](const auto& records) {
        std::unordered_set<std::string> ids;
        for (const auto& [id, record] : records)
            if (record.is_expired_at(now)) ids.insert(id);
        return ids;
    });
    // When nothing has expired, no write lock is taken at all.
    if (expired.empty()) return 0;

    records_.write([&](auto& records) {
        for (const std::string& id : expired) records.erase(id);
    });
    prune_ids(params_key_index_, expired);
    prune_ids(group_key_index_, expired);
    return expired.size();
}

// Each counter is tested on its own for every record, so nothing here makes live, invalidated and
// expired exclusive or makes them sum to total.
Result<RunScopeCounts> InMemoryRunScopeStore::count_by_state() const {
    return records_.read([&](const auto& records) {
        const Instant now = clock_();
        RunScopeCounts counts;
        for (const auto& [id, record] : records) {
            ++counts.total;
            if (record.is_live_at(now)) ++counts.live;
            if (record.invalidated) ++counts.invalidated;
            if (record.is_expired_at(now)) ++counts.expired;
        }
        return counts;
    });
}

// Returns a copy of the list. It is empty when the key was never indexed or when all its ids were
// pruned.
std::vector<std::string> InMemoryRunScopeStore::params_key_index_ids(std::string_view params_key) const {
    return params_key_index_.find(params_key).value_or(std::vector<std::string>{});
}

std::vector<std::string> InMemoryRunScopeStore::group_key_index_ids(std::string_view group_key) const {
    return group_key_index_.find(group_key).value_or(std::vector<std::string>{});
}

}  // namespace hm::storage
