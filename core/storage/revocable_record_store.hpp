// Records that owners save whole and revoke later.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/models/authz_error.hpp"
#include "core/models/revocable_record.hpp"

namespace hm::storage {

class RevocableRecordStore {
public:
    virtual ~RevocableRecordStore() = default;

    // The record, active or not.
    [[nodiscard]] virtual Result<std::optional<RevocableRecord>> get(std::string_view id) const = 0;
    [[nodiscard]] virtual Result<std::vector<RevocableRecord>> list_active_by_match_key(
        std::string_view match_key) const = 0;
    // Active or not.
    [[nodiscard]] virtual Result<std::vector<RevocableRecord>> list_by_group_key(std::string_view group_key) const = 0;
    [[nodiscard]] virtual Result<std::vector<RevocableRecord>> list_active_by_group_key(
        std::string_view group_key) const = 0;
    // Stores the record whole, replacing any record with its id.
    virtual Result<RevocableRecord> save(RevocableRecord record) = 0;
    // Revokes now with this reason (again if already revoked); whether the record exists.
    virtual Result<bool> revoke(std::string_view id, std::string_view reason) = 0;
    // Stamps the record as used now, whatever its state.
    virtual Result<void> touch(std::string_view id) = 0;
    // The number of records removed.
    virtual Result<std::uint64_t> remove_by_group_key(std::string_view group_key) = 0;
    [[nodiscard]] virtual Result<std::vector<RevocableRecord>> list_active() const = 0;

protected:
    RevocableRecordStore() = default;
    RevocableRecordStore(const RevocableRecordStore&) = default;
    RevocableRecordStore& operator=(const RevocableRecordStore&) = default;
};

}  // namespace hm::storage
