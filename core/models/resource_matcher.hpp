// One allowed resource of a sub-agent scope: a single matcher text, with its
// JSON forms.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/error.hpp"
#include "core/json/record.hpp"
#include "core/json/value.hpp"

namespace hm {

struct ResourceMatcher {
    std::string matcher;  // kept exactly as given

    friend bool operator==(const ResourceMatcher&, const ResourceMatcher&) = default;
};

// A JSON array whose elements are {"matcher":"..."} objects (other keys
// skipped) or one-element arrays ["..."]; errors carry their position.
[[nodiscard]] std::expected<std::vector<ResourceMatcher>, json::Error> read_resource_matchers(std::string_view text);

// [{"matcher":"..."},...] in list order.
[[nodiscard]] json::Value resource_matchers_to_json(const std::vector<ResourceMatcher>& matchers);

}  // namespace hm

template <>
struct hm::json::Record<hm::ResourceMatcher> {
    static constexpr std::string_view name = "ResourceMatcher";
    static constexpr auto fields = std::tuple{required<&ResourceMatcher::matcher>("matcher")};
};
