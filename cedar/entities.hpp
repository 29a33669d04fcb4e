// The entity store of a request: attributes, parents and tags by uid, with
// the ancestors of every entity computed once so that `in` is a hash lookup.
#pragma once

#include <expected>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cedar/entity_uid.hpp"
#include "cedar/value.hpp"

namespace cedar {

struct Entity {
    EntityUid uid;
    Record attrs;
    std::vector<EntityUid> parents;
    Record tags;
};

class Entities {
public:
    Entities() = default;

    // Refuses two entities with the same uid and hierarchies with a cycle.
    // Parents need not be present.
    [[nodiscard]] static std::expected<Entities, std::string> create(std::vector<Entity> entities);

    // Null when absent.
    [[nodiscard]] const Entity* find(const EntityUid& uid) const noexcept;
    // Reflexive and transitive: `descendant in ancestor`.
    [[nodiscard]] bool is_in(const EntityUid& descendant, const EntityUid& ancestor) const;

    [[nodiscard]] std::size_t size() const noexcept { return nodes_.size(); }

private:
    struct Node {
        Entity entity;
        std::unordered_set<EntityUid, EntityUidHash> ancestors;
    };
    std::unordered_map<EntityUid, Node, EntityUidHash> nodes_;
};

}  // namespace cedar
