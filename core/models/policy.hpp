// One Cedar policy with its name and bookkeeping fields.
#pragma once

#include <optional>
#include <string>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"

namespace hm {

struct Policy {
    std::string id;  // the key in every policy map and store, and the Cedar policy id
    std::string name;
    std::string code;  // Cedar policy text
    std::optional<std::string> description;
    bool active = true;
    Instant created_at;
    Instant updated_at;
    json::Value metadata;  // free-form; null when absent

    friend bool operator==(const Policy&, const Policy&) = default;
};

}  // namespace hm
