// The run handle a request names for the effects that act on its run.
#pragma once

#include <optional>

#include "core/json/uuid.hpp"
#include "core/json/value.hpp"

namespace hm::authz {

// The caller's context member "run_handle_id" when it is a string holding a
// UUID in any accepted form; otherwise none.
[[nodiscard]] inline std::optional<Uuid> caller_run_handle_id(const json::Value& caller_context) {
    const json::Object* members = caller_context.if_object();
    if (members == nullptr) return std::nullopt;
    const json::Value* value = members->find("run_handle_id");
    if (value == nullptr || !value->is_string()) return std::nullopt;
    auto parsed = Uuid::parse(value->as_string());
    if (!parsed) return std::nullopt;
    return *parsed;
}

}  // namespace hm::authz
