// The scope a sub-agent run holds: a parent's scope, or the one granted to a child.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/models/resource_matcher.hpp"

namespace hm::subagent {

// Field order is the order of the JSON members and of the array form.
struct GrantedScope {
    std::vector<std::string> allowed_tools;  // order and duplicates kept
    std::vector<ResourceMatcher> allowed_resources;
    std::vector<std::string> allowed_intents;
    std::uint32_t max_depth = 0;            // further levels of sub-agents the holder may create
    std::uint32_t time_budget_seconds = 0;  // wall-clock seconds the holder may run
    std::optional<Instant> deadline;        // absolute end of the run
    std::optional<std::string> parent_run_handle_id;
    std::uint32_t depth = 0;  // delegation depth: a child has its parent's plus one

    friend bool operator==(const GrantedScope&, const GrantedScope&) = default;
};

}  // namespace hm::subagent
