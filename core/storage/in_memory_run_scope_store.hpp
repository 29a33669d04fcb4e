// The run-scope store that lives in process memory.
//
// The records and each index have their own lock. Removals leave ids behind
// in the indexes (only sweep_expired prunes them), so every index reader
// skips ids that no longer have a record.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/storage/clock.hpp"
#include "core/storage/record_map.hpp"
#include "core/storage/run_scope_store.hpp"

namespace hm::storage {

class InMemoryRunScopeStore final : public RunScopeStore {
public:
    // Eight hours.
    static constexpr std::int64_t kDefaultTimeBudgetSeconds = 28'800;

    InMemoryRunScopeStore() : InMemoryRunScopeStore(system_clock()) {}
    explicit InMemoryRunScopeStore(Clock clock) : clock_(std::move(clock)) {}

    [[nodiscard]] Result<std::optional<RunScopeRecord>> get(std::string_view id) const override;
    [[nodiscard]] Result<std::vector<RunScopeRecord>> list() const override;
    Result<RunScopeRecord> create(RunScopeParams params, std::string group_key, std::string group_label,
                                  RunScopeLimits limits, std::optional<std::int64_t> time_budget_seconds,
                                  std::optional<std::string> match_key, std::optional<std::string> note) override;
    Result<bool> remove(std::string_view id) override;
    [[nodiscard]] Result<std::vector<RunScopeRecord>> list_unexpired_by_params_key(
        std::string_view params_key) const override;
    [[nodiscard]] Result<std::vector<RunScopeRecord>> list_live_by_group_key(
        std::string_view group_key) const override;
    [[nodiscard]] Result<std::vector<RunScopeRecord>> list_unexpired_by_match_key(
        std::string_view match_key) const override;
    Result<bool> invalidate(std::string_view id) override;
    Result<std::uint64_t> remove_by_params_key(std::string_view params_key) override;
    Result<std::uint64_t> remove_by_group_key(std::string_view group_key) override;
    Result<std::uint64_t> sweep_expired() override;
    [[nodiscard]] Result<RunScopeCounts> count_by_state() const override;

    // The ids an index lists under a key, stale ones included; for tests of
    // index upkeep.
    [[nodiscard]] std::vector<std::string> params_key_index_ids(std::string_view params_key) const;
    [[nodiscard]] std::vector<std::string> group_key_index_ids(std::string_view group_key) const;

private:
    using Index = RecordMap<std::vector<std::string>>;  // key -> record ids in creation order

    template <typename Keep>
    std::vector<RunScopeRecord> list_indexed(const Index& index, std::string_view key, Keep keep) const;
    std::uint64_t remove_indexed(const Index& index, std::string_view key);

    Clock clock_;
    RecordMap<RunScopeRecord> records_;  // keyed by record id
    Index params_key_index_;
    Index group_key_index_;
};

}  // namespace hm::storage
