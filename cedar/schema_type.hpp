// The types a schema declares, after every name in them has been resolved.
// A schema keeps its types in one table and refers to them by index, so a
// common type used in many places is stored once and a record of records
// costs no copies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cedar/entity_uid.hpp"

namespace cedar {

using TypeId = std::uint32_t;

enum class TypeKind : std::uint8_t { Bool, Long, String, Set, Record, Entity, Extension };

struct AttributeType {
    std::string name{};
    TypeId type = 0;
    bool required = true;
};

struct SchemaType {
    TypeKind kind = TypeKind::Bool;
    // Set: the element type.
    TypeId element = 0;
    // Record: the declared attributes, sorted by name as cedar::Record sorts
    // its fields, so conformance walks both in one pass. Records are closed.
    std::vector<AttributeType> attributes{};
    // Entity: the referenced type and the index of its declaration. An
    // action type has no declaration; its entities are the declared actions.
    EntityType entity{};
    std::optional<std::uint32_t> declaration{};
    // Extension: "decimal", "ipaddr", "datetime" or "duration".
    std::string extension{};
    // Levels of nesting, 1 for a type without element or attributes. Bounded
    // at conversion, which bounds the recursion of conformance checks.
    std::uint32_t depth = 1;
};

}  // namespace cedar
