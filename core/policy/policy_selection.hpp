// Per-request pre-selection of the loaded policies that can concern a request,
// in a fixed order, and the entity types under which the request is presented.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.hpp"
#include "core/policy/policy_snapshot.hpp"

namespace hm::policy {

// The entries of the selected policies, borrowed from the snapshot they were
// selected from.
using Selection = std::vector<const SelectionEntry*>;

struct ResolvedEntityTypes {
    std::string principal_type;
    std::string action_type;
    std::string resource_type;
    friend bool operator==(const ResolvedEntityTypes&, const ResolvedEntityTypes&) = default;
};

// The three entities of a request, as ids or as references.
struct EntityRefs {
    std::string_view principal, action, resource;
};

// The active policies whose references admit the three ids and whose context
// keys the context holds (forbids need none), by complexity, then id.
[[nodiscard]] Selection select_policies(const PolicySnapshot& loaded, EntityRefs ids, const json::Value& context);

// The same for two triples of ids, in one pass over the snapshot.
[[nodiscard]] std::pair<Selection, Selection> select_policies(const PolicySnapshot& loaded, EntityRefs first,
                                                              EntityRefs second, const json::Value& context);

// A type written in the reference ("Type::id") wins; a bare id takes the type
// the first selected policy's analysis inferred, or the proposed one.
[[nodiscard]] ResolvedEntityTypes resolve_entity_types(EntityRefs refs, ResolvedEntityTypes proposed,
                                                       const Selection& selection);

}  // namespace hm::policy
