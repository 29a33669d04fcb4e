/*
 * Keeps entry lists for each ordered pair of ids; a pair never stored reads as an empty list
 * rather than an error.
 */
#include "core/storage/in_memory_pair_list_store.hpp"

namespace hm::storage {

Result<std::vector<PairListEntry>> InMemoryPairListStore::list_entries(Uuid first, Uuid second) const {
    return lists_.find(std::pair{first, second}).value_or(std::vector<PairListEntry>{});
}

void InMemoryPairListStore::put_entries(Uuid first, Uuid second, std::vector<PairListEntry> entries) {
    lists_.insert_or_replace({first, second}, std::move(entries));
}

}  // namespace hm::storage
