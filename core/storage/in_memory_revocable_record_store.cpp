/*
 * Keeps revocable records in a map keyed by id. Listings copy records out by match key, group key
 * or activity, revoke and touch edit a stored record in place, and remove_by_group_key erases a
 * whole group. Activity is judged by is_active using the injected clock.
 */
#include "core/storage/in_memory_revocable_record_store.hpp"

#include <string>
#include <utility>

namespace hm::storage {

bool InMemoryRevocableRecordStore::is_active(const RevocableRecord& record) const {
    if (record.revoked) return false;
    // Here the revoked flag, not an active flag, decides first; a record with no expiry skips the
    // clock read.
    return !record.expires_at || record.is_active_at(clock_());
}

Result<std::optional<RevocableRecord>> InMemoryRevocableRecordStore::get(std::string_view id) const {
    return records_.find(id);
}

Result<std::vector<RevocableRecord>> InMemoryRevocableRecordStore::list_active_by_match_key(
    std::string_view match_key) const {
    return records_.copy_if(
        [&](const RevocableRecord& record) { return record.match_key == match_key && is_active(record); });
}

// Lists every record of the group, including revoked or expired ones; list_active_by_group_key
// narrows this to active records.
Result<std::vector<RevocableRecord>> InMemoryRevocableRecordStore::list_by_group_key(std::string_view group_key) const {
    return records_.copy_if([&](const RevocableRecord& record) { return record.group_key == group_key; });
}

Result<std::vector<RevocableRecord>> InMemoryRevocableRecordStore::list_active_by_group_key(
    std::string_view group_key) const {
    return records_.copy_if(
        [&](const RevocableRecord& record) { return record.group_key == group_key && is_active(record); });
}

Result<RevocableRecord> InMemoryRevocableRecordStore::save(RevocableRecord record) {
    records_.insert_or_replace(record.id, record);
    return record;
}

Result<bool> InMemoryRevocableRecordStore::revoke(std::string_view id, std::string_view reason) {
    return records_
        .modify(id,
                [&](RevocableRecord& record) {
                    record.revoked = true;
                    record.revoked_at = clock_();
                    // Revoking again overwrites revoked_at and the reason; the result tells
                    // whether a record with this id was found.
                    record.revoke_reason = std::string(reason);
                })
        .has_value();
}

Result<void> InMemoryRevocableRecordStore::touch(std::string_view id) {
    records_.modify(id, [&](RevocableRecord& record) { record.last_used_at = clock_(); });
    return {};
}

Result<std::uint64_t> InMemoryRevocableRecordStore::remove_by_group_key(std::string_view group_key) {
    // Erases revoked and active records of the group alike.
    return records_.erase_if([&](const RevocableRecord& record) { return record.group_key == group_key; });
}

Result<std::vector<RevocableRecord>> InMemoryRevocableRecordStore::list_active() const {
    return records_.copy_if([&](const RevocableRecord& record) { return is_active(record); });
}

}  // namespace hm::storage
