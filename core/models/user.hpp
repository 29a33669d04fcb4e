// A user known to the engine, as the user store keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"

namespace hm {

struct User {
    std::string id;
    std::string name;
    std::optional<std::string> email;       // exposed to policies as context "email"
    std::optional<std::string> department;  // exposed to policies as context "department"
    std::vector<std::string> roles;
    std::optional<std::string> tenant_id;  // read through tenant_of()
    json::Value attributes;
    std::int64_t version = 0;
    Instant created_at;
    Instant updated_at;
    bool active = true;

    friend bool operator==(const User&, const User&) = default;
};

}  // namespace hm
