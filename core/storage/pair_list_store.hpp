// Lists of entries kept under an ordered pair of UUIDs; read-only through
// this interface.
#pragma once

#include <vector>

#include "core/json/uuid.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/pair_list_entry.hpp"

namespace hm::storage {

class PairListStore {
public:
    virtual ~PairListStore() = default;

    // The list kept under (first, second), in its order; empty when there is
    // none. (a, b) and (b, a) are different pairs.
    [[nodiscard]] virtual Result<std::vector<PairListEntry>> list_entries(Uuid first, Uuid second) const = 0;

protected:
    PairListStore() = default;
    PairListStore(const PairListStore&) = default;
    PairListStore& operator=(const PairListStore&) = default;
};

}  // namespace hm::storage
