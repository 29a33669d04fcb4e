// The revocable record store that lives in process memory.
#pragma once

#include <utility>

#include "core/storage/clock.hpp"
#include "core/storage/record_map.hpp"
#include "core/storage/revocable_record_store.hpp"

namespace hm::storage {

// Implements RevocableRecordStore over one map of records and an injected clock.
class InMemoryRevocableRecordStore final : public RevocableRecordStore {
public:
    // Delegates to the Clock overload with system_clock(), so the two constructors differ only in
    // where the time comes from.
    InMemoryRevocableRecordStore() : InMemoryRevocableRecordStore(system_clock()) {}
    // Any Clock can be supplied, so expiry checks run against a time the caller chooses rather
    // than the system clock.
    explicit InMemoryRevocableRecordStore(Clock clock) : clock_(std::move(clock)) {}

    [[nodiscard]] Result<std::optional<RevocableRecord>> get(std::string_view id) const override;
    [[nodiscard]] Result<std::vector<RevocableRecord>> list_active_by_match_key(
        std::string_view match_key) const override;
    [[nodiscard]] Result<std::vector<RevocableRecord>> list_by_group_key(std::string_view group_key) const override;
    [[nodiscard]] Result<std::vector<RevocableRecord>> list_active_by_group_key(
        std::string_view group_key) const override;
    Result<RevocableRecord> save(RevocableRecord record) override;
    Result<bool> revoke(std::string_view id, std::string_view reason) override;
    Result<void> touch(std::string_view id) override;
    Result<std::uint64_t> remove_by_group_key(std::string_view group_key) override;
    [[nodiscard]] Result<std::vector<RevocableRecord>> list_active() const override;

private:
    // Reads the clock only for records that can expire.
    [[nodiscard]] bool is_active(const RevocableRecord& record) const;

    Clock clock_;
    // An untracked RecordMap: records carry no store number, read and write hand out the raw map,
    // and copy_if yields records in hash order, which varies between processes.
    RecordMap<RevocableRecord> records_;  // keyed by record id
};

}  // namespace hm::storage
