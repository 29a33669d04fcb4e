/*
 * Builds a Cedar entity for one principal or resource. It parses the type text, asks
 * entity_attributes for the typed attributes read from the JSON source, and converts each one into
 * a Cedar value inside a single record.
 */
#include "core/policy/cedar_entities.hpp"

#include <type_traits>

#include "core/policy/entity_attributes.hpp"

namespace hm::policy {
namespace {

// Text, integers and booleans move straight into a Cedar value. A list of strings becomes a Cedar
// set built by moving each string in turn into an element.
cedar::Value to_cedar(AttributeValue&& value) {
    return std::visit(
        [](auto&& v) -> cedar::Value {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::vector<std::string>>) {
                std::vector<cedar::Value> elements;
                elements.reserve(v.size());
                for (std::string& s : v) elements.emplace_back(std::move(s));
                return cedar::Set::from(std::move(elements));
            } else {
                return cedar::Value(std::move(v));
            }
        },
        std::move(value));
}

}  // namespace

Result<cedar::Entity> build_entity(std::string_view id, std::string_view entity_type, const json::Value& source) {
    auto type = cedar::EntityType::parse(entity_type);
    // A type that Cedar refuses fails the whole build with a CedarEntity error quoting the type
    // text, before any attribute is read.
    if (!type)
        return std::unexpected(AuthzError(ErrorKind::CedarEntity,
                                          "Invalid entity type '" + std::string(entity_type) + "': " + type.error()));
    EntityAttributes attributes = entity_attributes(entity_type, id, source);
    std::vector<cedar::Field> fields;
    fields.reserve(attributes.size());
    for (auto& [name, value] : attributes) fields.emplace_back(std::move(name), to_cedar(std::move(value)));
    cedar::Entity entity;
    entity.uid = cedar::EntityUid{std::move(*type), std::string(id)};
    entity.attrs = cedar::Record::from(std::move(fields));
    return entity;
}

}  // namespace hm::policy
