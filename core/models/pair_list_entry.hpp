// One entry of the lists the pair-list store keeps under a pair of UUIDs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hm {

struct PairListEntry {
    std::string name;
    std::optional<std::string> description;
    std::optional<std::vector<std::string>> scopes;
    std::vector<std::string> labels;
    std::int64_t granted_at_unix = 0;
    std::int64_t expires_at_unix = 0;

    friend bool operator==(const PairListEntry&, const PairListEntry&) = default;
};

}  // namespace hm
