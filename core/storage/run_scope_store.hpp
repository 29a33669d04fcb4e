// Time-boxed run-scope records with two secondary indexes: by the key in
// their parameters and by their group key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/authz_error.hpp"
#include "core/models/run_scope.hpp"

namespace hm::storage {

class RunScopeStore {
public:
    virtual ~RunScopeStore() = default;

    // The record in any state.
    [[nodiscard]] virtual Result<std::optional<RunScopeRecord>> get(std::string_view id) const = 0;
    [[nodiscard]] virtual Result<std::vector<RunScopeRecord>> list() const = 0;
    // A new live record with a fresh id, expiring `time_budget_seconds` after
    // now (any sign; the store's default budget when absent).
    virtual Result<RunScopeRecord> create(RunScopeParams params, std::string group_key, std::string group_label,
                                          RunScopeLimits limits, std::optional<std::int64_t> time_budget_seconds,
                                          std::optional<std::string> match_key, std::optional<std::string> note) = 0;
    // Whether a record was removed.
    virtual Result<bool> remove(std::string_view id) = 0;
    // Unexpired records (invalidated ones included) created under the params
    // key, in creation order.
    [[nodiscard]] virtual Result<std::vector<RunScopeRecord>> list_unexpired_by_params_key(
        std::string_view params_key) const = 0;
    // Live records created under the group key, in creation order.
    [[nodiscard]] virtual Result<std::vector<RunScopeRecord>> list_live_by_group_key(
        std::string_view group_key) const = 0;
    // Unexpired records (invalidated ones included) whose match key is this one.
    [[nodiscard]] virtual Result<std::vector<RunScopeRecord>> list_unexpired_by_match_key(
        std::string_view match_key) const = 0;
    // Invalidates the record for good, expired or not; whether it exists.
    virtual Result<bool> invalidate(std::string_view id) = 0;
    // The number of records removed.
    virtual Result<std::uint64_t> remove_by_params_key(std::string_view params_key) = 0;
    virtual Result<std::uint64_t> remove_by_group_key(std::string_view group_key) = 0;
    // Removes every expired record; the number found expired.
    virtual Result<std::uint64_t> sweep_expired() = 0;
    [[nodiscard]] virtual Result<RunScopeCounts> count_by_state() const = 0;

protected:
    RunScopeStore() = default;
    RunScopeStore(const RunScopeStore&) = default;
    RunScopeStore& operator=(const RunScopeStore&) = default;
};

}  // namespace hm::storage
