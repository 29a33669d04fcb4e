// The pair-list store that lives in process memory.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

#include "core/storage/pair_list_store.hpp"
#include "core/storage/record_map.hpp"

namespace hm::storage {

struct UuidPairHash {
    std::size_t operator()(const std::pair<Uuid, Uuid>& key) const noexcept {
        const std::size_t a = std::hash<Uuid>{}(key.first);
        // Mixed asymmetrically so that (a, b) and (b, a) land apart.
        return a ^ (std::hash<Uuid>{}(key.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

class InMemoryPairListStore final : public PairListStore {
public:
    InMemoryPairListStore() = default;

    [[nodiscard]] Result<std::vector<PairListEntry>> list_entries(Uuid first, Uuid second) const override;

    // Not part of the interface, which has no writer: fills the store for
    // tests and for embedders that seed it.
    void put_entries(Uuid first, Uuid second, std::vector<PairListEntry> entries);

private:
    RecordMap<std::vector<PairListEntry>, StoreOrder::untracked, std::pair<Uuid, Uuid>, UuidPairHash> lists_;
};

}  // namespace hm::storage
