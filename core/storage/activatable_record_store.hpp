// Records that owners save whole, look up by a lookup key, and deactivate by
// revoking them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/models/activatable_record.hpp"
#include "core/models/authz_error.hpp"

namespace hm::storage {

class ActivatableRecordStore {
public:
    virtual ~ActivatableRecordStore() = default;

    // Stores the record whole, replacing any record with its id.
    virtual Result<ActivatableRecord> save(ActivatableRecord record) = 0;
    [[nodiscard]] virtual Result<std::vector<ActivatableRecord>> list_active_by_match_key(
        std::string_view match_key) const = 0;
    // Every record, active or not, latest `created_at` first (ties in no particular order).
    [[nodiscard]] virtual Result<std::vector<ActivatableRecord>> list_newest_first() const = 0;
    [[nodiscard]] virtual Result<std::vector<ActivatableRecord>> list_active() const = 0;
    // A record with this lookup key, active or not; the first saved of them
    // when several share it (saving a record again keeps its place).
    [[nodiscard]] virtual Result<std::optional<ActivatableRecord>> find_by_lookup_key(
        std::string_view lookup_key) const = 0;
    // Deactivates now with this reason (again if already revoked); whether the record exists.
    virtual Result<bool> revoke(std::string_view id, std::string_view reason) = 0;
    // Stamps the record as used now, whatever its state.
    virtual Result<void> touch(std::string_view id) = 0;

protected:
    ActivatableRecordStore() = default;
    ActivatableRecordStore(const ActivatableRecordStore&) = default;
    ActivatableRecordStore& operator=(const ActivatableRecordStore&) = default;
};

}  // namespace hm::storage
