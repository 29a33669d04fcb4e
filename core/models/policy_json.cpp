/*
 * Generates ids for policies read without one, and marks their failures so callers can tell a
 * random-source fault apart.
 */
#include "core/models/policy_json.hpp"

namespace hm {
namespace {

constexpr std::string_view kPolicyIdUnavailable = "cannot generate a policy id: ";

}  // namespace

json::Expected<std::string> new_policy_id() {
    auto id = Uuid::new_v4();
    // This prefix is what is_policy_id_unavailable looks for.
    if (!id) return std::unexpected(json::Error{std::string(kPolicyIdUnavailable) + id.error()});
    return id->to_string();
}

bool is_policy_id_unavailable(const json::Error& error) noexcept {
    return error.message.starts_with(kPolicyIdUnavailable);
}

}  // namespace hm
