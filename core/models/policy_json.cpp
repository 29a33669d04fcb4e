#include "core/models/policy_json.hpp"

namespace hm {

json::Expected<std::string> new_policy_id() {
    auto id = Uuid::new_v4();
    if (!id) return std::unexpected(json::Error{"cannot generate a policy id: " + id.error()});
    return id->to_string();
}

}  // namespace hm
