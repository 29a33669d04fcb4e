// The ids of every loaded policy, as views of the policies' own ids. Room for
// the next id is made before a load commits, so that adding and removing an id
// never fail: the set cannot end up disagreeing with the policies loaded.
#pragma once

#include <string_view>
#include <vector>

#include "base/hash_index.hpp"

namespace hm::policy {

class LoadedIds {
public:
    [[nodiscard]] bool contains(std::string_view id) const noexcept;
    // Room for one more id; may throw, and then changes nothing.
    void reserve_one();
    // `id` must be new, must outlive its stay here, and follow a reserve_one().
    void add(std::string_view id) noexcept;
    // Takes `id` out; nothing when absent.
    void remove(std::string_view id) noexcept;

private:
    [[nodiscard]] std::uint32_t position(std::string_view id, std::uint64_t hash) const noexcept;

    std::vector<std::string_view> ids_;  // in no particular order
    base::HashIndex index_;              // positions in ids_
};

}  // namespace hm::policy
