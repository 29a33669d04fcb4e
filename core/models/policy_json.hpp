// How a policy record is read from a JSON value.
#pragma once

#include <tuple>

#include "core/json/record.hpp"
#include "core/json/uuid.hpp"
#include "core/models/policy.hpp"

namespace hm {

// A fresh version-4 UUID text for a policy given without an id.
[[nodiscard]] json::Expected<std::string> new_policy_id();
// Whether reading a policy failed because no id could be generated for it: a
// fault of the host's random source, not of the policy's text.
[[nodiscard]] bool is_policy_id_unavailable(const json::Error& error) noexcept;

}  // namespace hm

template <>
struct hm::json::Record<hm::Policy> {
    using T = Policy;
    static constexpr std::string_view name = "Policy";
    static constexpr auto fields = std::tuple{
        defaulted<&T::id>("id", new_policy_id),
        required<&T::name>("name"),
        required<&T::code>("code"),
        defaulted<&T::description>("description"),
        required<&T::active>("active"),
        required<&T::created_at>("created_at"),
        required<&T::updated_at>("updated_at"),
        defaulted<&T::metadata>("metadata"),
    };
};

namespace hm {

// Value route: errors carry no position.
[[nodiscard]] inline std::expected<Policy, json::Error> read_policy(json::Value value) {
    return json::from_value<Policy>(std::move(value));
}

}  // namespace hm
