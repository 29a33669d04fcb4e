// One Cedar policy with its name and bookkeeping fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/keyed_hash.hpp"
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

// The hash of a policy id: what a selection entry keeps and the determining-id
// table is probed with. Keyed, since policy authors choose the ids.
[[nodiscard]] inline std::size_t policy_id_hash(std::string_view id) noexcept { return base::keyed_hash(id); }

}  // namespace hm
