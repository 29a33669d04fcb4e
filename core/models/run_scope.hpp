// Run-scope records: time-boxed grants created with a fresh id, found again
// through their parameters key, their group key or their match key, and
// invalidated once and for all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"
#include "core/models/intent.hpp"
#include "core/models/text_hash.hpp"

namespace hm {

struct RunScopeParams {
    std::string params_key;  // groups records in the store's params-key index
    std::optional<std::string> principal;
    std::optional<std::string> parent_run_id;
    std::string purpose;
    std::vector<std::string> tools;
    std::vector<std::string> resources;
    std::optional<std::string> session_id;
    std::optional<std::string> goal_id;
    std::unordered_map<std::string, json::Value, TextHash, std::equal_to<>> attributes;
    Instant stamp;

    friend bool operator==(const RunScopeParams&, const RunScopeParams&) = default;
};

struct RunScopeGroup {
    std::string label;
    std::string group_key;  // groups records in the store's group-key index
    std::optional<std::string> note;  // never set by the store

    friend bool operator==(const RunScopeGroup&, const RunScopeGroup&) = default;
};

struct RunScopeLimits {
    std::vector<std::string> allowed_tools;
    std::vector<std::string> allowed_resources;
    std::vector<IntentCategory> categories;
    std::uint32_t max_actions = 0;
    std::uint32_t max_tokens = 0;
    std::uint32_t max_depth = 0;
    std::uint32_t max_children = 0;
    std::uint32_t max_retries = 0;

    friend bool operator==(const RunScopeLimits&, const RunScopeLimits&) = default;
};

struct RunScopeRecord {
    std::string id;  // lower-case hyphenated version-4 UUID, assigned on creation
    RunScopeParams params;
    RunScopeGroup group;
    RunScopeLimits limits;
    std::optional<std::string> match_key;
    std::optional<std::string> note;
    Instant created_at;
    Instant expires_at;  // expired from this instant on
    bool invalidated = false;

    // Unlike the revocable records, the expiry instant itself is expired.
    [[nodiscard]] bool is_expired_at(Instant now) const noexcept { return expires_at <= now; }
    [[nodiscard]] bool is_live_at(Instant now) const noexcept { return !invalidated && !is_expired_at(now); }

    friend bool operator==(const RunScopeRecord&, const RunScopeRecord&) = default;
};

// How many records are in each state at one moment. A record both
// invalidated and expired counts under both.
struct RunScopeCounts {
    std::uint64_t total = 0;
    std::uint64_t live = 0;
    std::uint64_t invalidated = 0;
    std::uint64_t expired = 0;

    friend bool operator==(const RunScopeCounts&, const RunScopeCounts&) = default;
};

}  // namespace hm
