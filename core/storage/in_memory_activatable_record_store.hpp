// The activatable record store that lives in process memory.
#pragma once

#include <utility>

#include "core/storage/activatable_record_store.hpp"
#include "core/storage/clock.hpp"
#include "core/storage/record_map.hpp"

namespace hm::storage {

class InMemoryActivatableRecordStore final : public ActivatableRecordStore {
public:
    InMemoryActivatableRecordStore() : InMemoryActivatableRecordStore(system_clock()) {}
    explicit InMemoryActivatableRecordStore(Clock clock) : clock_(std::move(clock)) {}

    Result<ActivatableRecord> save(ActivatableRecord record) override;
    [[nodiscard]] Result<std::vector<ActivatableRecord>> list_active_by_match_key(
        std::string_view match_key) const override;
    [[nodiscard]] Result<std::vector<ActivatableRecord>> list_newest_first() const override;
    [[nodiscard]] Result<std::vector<ActivatableRecord>> list_active() const override;
    [[nodiscard]] Result<std::optional<ActivatableRecord>> find_by_lookup_key(
        std::string_view lookup_key) const override;
    Result<bool> revoke(std::string_view id, std::string_view reason) override;
    Result<void> touch(std::string_view id) override;

private:
    // Reads the clock only for records that can expire.
    [[nodiscard]] bool is_active(const ActivatableRecord& record) const;

    Clock clock_;
    RecordMap<ActivatableRecord, StoreOrder::kept> records_;  // keyed by record id; kept in order for the lookup key
};

}  // namespace hm::storage
