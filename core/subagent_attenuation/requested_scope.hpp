// The scope a parent asks for a child; checked against the parent's GrantedScope.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/models/resource_matcher.hpp"

namespace hm::subagent {

struct RequestedScope {
    std::vector<std::string> allowed_tools;
    std::vector<ResourceMatcher> allowed_resources;
    std::vector<std::string> allowed_intents;
    std::uint32_t max_depth = 0;
    std::uint32_t time_budget_seconds = 0;

    friend bool operator==(const RequestedScope&, const RequestedScope&) = default;
};

}  // namespace hm::subagent
