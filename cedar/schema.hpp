// A Cedar schema: the entity types with their attributes, parents and tags,
// and the actions with their groups and the types they apply to. Every
// lookup that a conformance check needs is prepared at conversion, so a
// check costs one hash lookup per entity plus a walk over its attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/keyed_hash.hpp"
#include "cedar/entities.hpp"
#include "cedar/entity_uid.hpp"
#include "cedar/schema_type.hpp"

namespace cedar {

struct EntityTypeDecl {
    EntityType name{};
    // Always a record; the empty record when no shape is declared.
    TypeId shape = 0;
    // Entities of a type without a tag type carry no tags.
    std::optional<TypeId> tags{};
    // The types its entities may have as direct parents: indices of
    // declarations, sorted and distinct.
    std::vector<std::uint32_t> member_of_types{};
    // An enumerated type admits only these ids (sorted, distinct).
    std::optional<std::vector<std::string>> enum_ids{};
};

struct AppliesTo {
    // Indices of entity type declarations, in declaration order.
    std::vector<std::uint32_t> principal_types{};
    std::vector<std::uint32_t> resource_types{};
    // Always a record; the empty record when no context is declared.
    TypeId context = 0;
};

struct ActionDecl {
    EntityUid uid{};
    // The groups as declared.
    std::vector<EntityUid> member_of{};
    // Every group reachable through member_of, sorted and distinct.
    std::vector<EntityUid> ancestors{};
    // Absent when the action declares no "appliesTo".
    std::optional<AppliesTo> applies_to{};
};

class Schema {
public:
    // An empty schema: it declares nothing.
    Schema() = default;

    // Null when the schema does not declare the fully qualified type name.
    [[nodiscard]] const EntityTypeDecl* find_entity_type(std::string_view name) const noexcept;
    // Null when the schema does not declare the action.
    [[nodiscard]] const ActionDecl* find_action(const EntityUid& uid) const noexcept;

    [[nodiscard]] const SchemaType& type(TypeId id) const noexcept { return types_[id]; }
    [[nodiscard]] const EntityTypeDecl& entity_type(std::uint32_t index) const noexcept {
        return entity_types_[index];
    }
    // In declaration order.
    [[nodiscard]] std::span<const EntityTypeDecl> entity_types() const noexcept { return entity_types_; }
    [[nodiscard]] std::span<const ActionDecl> actions() const noexcept { return actions_; }

    // One entity per declared action, with its ancestors as parents and no
    // attributes: what an entity collection built against this schema holds
    // for the actions it is not given.
    [[nodiscard]] const std::vector<Entity>& action_entities() const noexcept { return action_entities_; }

private:
    friend class SchemaJsonReader;  // builds schemas from their JSON form

    std::vector<SchemaType> types_;
    std::vector<EntityTypeDecl> entity_types_;
    std::unordered_map<std::string, std::uint32_t, base::KeyedStringHash, std::equal_to<>> entity_type_index_;
    std::vector<ActionDecl> actions_;
    std::unordered_map<EntityUid, std::uint32_t, EntityUidHash> action_index_;
    std::vector<Entity> action_entities_;
};

// The deepest nesting of types accepted, counting each set element, record
// attribute and common type reference as one level.
inline constexpr std::uint32_t kMaxSchemaTypeDepth = 128;

}  // namespace cedar
