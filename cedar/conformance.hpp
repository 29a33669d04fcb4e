// Entity collections checked against a schema.
//
// An entity conforms when its type is declared; every attribute it carries
// is declared for that type and holds a value of the declared type (element
// types of sets, nested records, the entity type of references and the
// extension type included); no required attribute is missing; every parent
// is of a type its type may be a member of; and its tags, if any, have the
// declared tag type. An entity of an enumerated type must have one of the
// declared ids. An action entity (type named "...Action") must be declared,
// carry no attributes and no tags, and have exactly its declared groups as
// ancestors within the collection.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "cedar/entities.hpp"
#include "cedar/schema.hpp"

namespace cedar {

// The refusal of a non-conforming entity; it names neither the entity nor
// the attribute.
inline constexpr std::string_view kEntityDoesNotConform = "entity does not conform to the schema";

// Whether the collection also receives the entities of the schema's actions
// that it is not given, as Cedar's collections built against a schema do.
// Omitting them saves copying one entity per action; with action groups in
// the schema, `action in group` then holds only for the given entities.
enum class SchemaActions : std::uint8_t { Add, Omit };

// Builds the collection, refusing what Entities::create refuses (two entries
// for one uid: "duplicate entity entry `Type::"id"`"; a cycle in the
// hierarchy) and any entity that does not conform (kEntityDoesNotConform).
// When both apply, the collection's own refusal is reported, whichever entry
// comes first, as Cedar does. An action with a parent that is not an action
// does not conform.
[[nodiscard]] std::expected<Entities, std::string> create_conforming_entities(
    std::vector<Entity> entities, const Schema& schema, SchemaActions actions = SchemaActions::Add);

// One entity checked as if it were the only entry of its collection.
[[nodiscard]] bool conforms(const Entity& entity, const Schema& schema);

}  // namespace cedar
