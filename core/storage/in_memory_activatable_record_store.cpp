/*
 * Keeps activatable records in an order-kept map keyed by id. Listings and lookups copy matching
 * records out, while revoke and touch edit a stored record in place. Whether a record counts as
 * active is decided by is_active, which reads the injected clock.
 */
#include "core/storage/in_memory_activatable_record_store.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace hm::storage {

bool InMemoryActivatableRecordStore::is_active(const ActivatableRecord& record) const {
    if (!record.active) return false;
    // A record without expires_at is active on its flag alone and the clock is not read; one with
    // it must also pass is_active_at at the clock's current time.
    return !record.expires_at || record.is_active_at(clock_());
}

Result<ActivatableRecord> InMemoryActivatableRecordStore::save(ActivatableRecord record) {
    records_.insert_or_replace(record.id, record);
    return record;
}

Result<std::vector<ActivatableRecord>> InMemoryActivatableRecordStore::list_active_by_match_key(
    std::string_view match_key) const {
    return records_.copy_if(
        [&](const ActivatableRecord& record) { return record.match_key == match_key && is_active(record); });
}

Result<std::vector<ActivatableRecord>> InMemoryActivatableRecordStore::list_newest_first() const {
    std::vector<ActivatableRecord> out = records_.copy_all();
    // stable_sort keeps the map's stored order among records with equal created_at.
    std::stable_sort(out.begin(), out.end(), [](const ActivatableRecord& a, const ActivatableRecord& b) {
        return a.created_at > b.created_at;
    });
    return out;
}

Result<std::vector<ActivatableRecord>> InMemoryActivatableRecordStore::list_active() const {
    return records_.copy_if([&](const ActivatableRecord& record) { return is_active(record); });
}

Result<std::optional<ActivatableRecord>> InMemoryActivatableRecordStore::find_by_lookup_key(
    std::string_view lookup_key) const {
    return records_.first_stored_if([&](const ActivatableRecord& record) { return record.lookup_key == lookup_key; });
}

Result<bool> InMemoryActivatableRecordStore::revoke(std::string_view id, std::string_view reason) {
    return records_
        .modify(id,
                [&](ActivatableRecord& record) {
                    record.active = false;
                    record.revoked_at = clock_();
                    record.revoke_reason = std::string(reason);
                })
        .has_value();
}

Result<void> InMemoryActivatableRecordStore::touch(std::string_view id) {
    // touch reports success even when no record has this id, since modify's result is ignored.
    records_.modify(id, [&](ActivatableRecord& record) { record.last_used_at = clock_(); });
    return {};
}

}  // namespace hm::storage
