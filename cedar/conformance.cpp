#include "cedar/conformance.hpp"

#include <algorithm>
#include <span>
#include <unordered_set>

namespace cedar {

namespace {

bool has_id(const EntityTypeDecl& decl, const std::string& id) {
    return !decl.enum_ids || std::binary_search(decl.enum_ids->begin(), decl.enum_ids->end(), id);
}

bool value_conforms(const Value& value, TypeId type_id, const Schema& schema);

// Both sides are sorted by name, so one merged walk finds undeclared,
// missing and mistyped attributes alike.
bool record_conforms(const Record& record, const std::vector<AttributeType>& declared, const Schema& schema) {
    const Field* field = record.begin();
    const Field* const fields_end = record.end();
    auto attribute = declared.begin();
    while (field != fields_end) {
        while (attribute != declared.end() && attribute->name < field->name) {
            if (attribute->required) return false;
            ++attribute;
        }
        if (attribute == declared.end() || attribute->name != field->name) return false;
        if (!value_conforms(field->value, attribute->type, schema)) return false;
        ++field;
        ++attribute;
    }
    return std::none_of(attribute, declared.end(), [](const AttributeType& a) { return a.required; });
}

bool reference_conforms(const EntityUid& uid, const EntityTypeDecl& decl) {
    return uid.type == decl.name && has_id(decl, uid.id);
}

bool value_conforms(const Value& value, TypeId type_id, const Schema& schema) {
    const SchemaType& type = schema.type(type_id);
    switch (type.kind) {
        case TypeKind::Bool: return value.is_bool();
        case TypeKind::Long: return value.is_long();
        case TypeKind::String: return value.is_string();
        case TypeKind::Set:
            return value.is_set() && std::all_of(value.as_set().begin(), value.as_set().end(), [&](const Value& v) {
                       return value_conforms(v, type.element, schema);
                   });
        case TypeKind::Record: return value.is_record() && record_conforms(value.as_record(), type.attributes, schema);
        case TypeKind::Entity: {
            if (!value.is_entity() || value.as_entity().type != type.entity) return false;
            if (type.declaration) return has_id(schema.entity_type(*type.declaration), value.as_entity().id);
            return schema.find_action(value.as_entity()) != nullptr;
        }
        case TypeKind::Extension: return value.is_extension() && value.as_extension().type_name() == type.extension;
    }
    return false;
}

bool parent_allowed(const EntityUid& parent, const EntityTypeDecl& decl, const Schema& schema) {
    return std::any_of(decl.member_of_types.begin(), decl.member_of_types.end(), [&](std::uint32_t index) {
        return reference_conforms(parent, schema.entity_type(index));
    });
}

bool contains(std::span<const EntityUid* const> uids, const EntityUid& uid) {
    return std::any_of(uids.begin(), uids.end(), [&](const EntityUid* u) { return *u == uid; });
}

bool is_ancestor(const ActionDecl& action, const EntityUid& uid) {
    return std::binary_search(action.ancestors.begin(), action.ancestors.end(), uid);
}

// The ancestors of a given action entity within its collection are its
// parents and, for each parent also in the collection, that parent's
// ancestors. Every given action entity is checked here, so once each one's
// parents are among its declared ancestors, the parent's ancestors in the
// collection are its declared ones and the union needs no graph walk.
bool action_conforms(const Entity& entity, const Schema& schema, std::span<const EntityUid* const> given_actions) {
    const ActionDecl* action = schema.find_action(entity.uid);
    if (!action || !entity.attrs.empty() || !entity.tags.empty()) return false;
    for (const EntityUid& parent : entity.parents)
        if (!is_ancestor(*action, parent)) return false;
    return std::all_of(action->ancestors.begin(), action->ancestors.end(), [&](const EntityUid& ancestor) {
        return std::any_of(entity.parents.begin(), entity.parents.end(), [&](const EntityUid& parent) {
            if (parent == ancestor) return true;
            if (!contains(given_actions, parent)) return false;
            const ActionDecl* group = schema.find_action(parent);
            return group && is_ancestor(*group, ancestor);
        });
    });
}

bool entity_conforms(const Entity& entity, const Schema& schema) {
    const EntityTypeDecl* decl = schema.find_entity_type(entity.uid.type.str());
    if (!decl || !has_id(*decl, entity.uid.id)) return false;
    if (!record_conforms(entity.attrs, schema.type(decl->shape).attributes, schema)) return false;
    for (const EntityUid& parent : entity.parents)
        if (!parent_allowed(parent, *decl, schema)) return false;
    if (entity.tags.empty()) return true;
    if (!decl->tags) return false;
    return std::all_of(entity.tags.begin(), entity.tags.end(),
                       [&](const Field& tag) { return value_conforms(tag.value, *decl->tags, schema); });
}

// The uid the collection refuses first: the earliest entry whose uid an
// earlier entry already has.
const EntityUid* first_duplicate(const std::vector<Entity>& entities) {
    struct Hash {
        std::size_t operator()(const EntityUid* uid) const noexcept { return EntityUidHash{}(*uid); }
    };
    struct Equal {
        bool operator()(const EntityUid* a, const EntityUid* b) const noexcept { return *a == *b; }
    };
    std::unordered_set<const EntityUid*, Hash, Equal> seen;
    seen.reserve(entities.size());
    for (const Entity& entity : entities)
        if (!seen.insert(&entity.uid).second) return &entity.uid;
    return nullptr;
}

std::string duplicate_or_non_conforming(const std::vector<Entity>& entities) {
    if (const EntityUid* duplicate = first_duplicate(entities))
        return "duplicate entity entry `" + duplicate->to_string() + "`";
    return std::string(kEntityDoesNotConform);
}

// Cedar checks action entities after it has closed the hierarchy, so a
// duplicate or a cycle is reported first. An action's parent that is not an
// action is a conformance failure here and is left out of the trial.
std::string hierarchy_or_non_conforming(std::vector<Entity> entities) {
    if (first_duplicate(entities)) return duplicate_or_non_conforming(entities);
    for (Entity& entity : entities)
        if (is_action_type(entity.uid.type))
            std::erase_if(entity.parents, [](const EntityUid& parent) { return !is_action_type(parent.type); });
    if (auto store = Entities::create(std::move(entities)); !store) return std::move(store.error());
    return std::string(kEntityDoesNotConform);
}

}  // namespace

// Refusals come in Cedar's order: a duplicate uid, then an entity that is not
// an action and does not conform, then a cycle in the hierarchy, then an
// action entity that does not conform. The refusing paths may copy; the
// accepting path checks each entity once and builds the collection once.
std::expected<Entities, std::string> create_conforming_entities(std::vector<Entity> entities, const Schema& schema,
                                                                SchemaActions actions) {
    std::vector<const EntityUid*> given_actions;
    for (const Entity& entity : entities) {
        if (is_action_type(entity.uid.type)) {
            given_actions.push_back(&entity.uid);
            continue;
        }
        if (!entity_conforms(entity, schema)) return std::unexpected(duplicate_or_non_conforming(entities));
    }
    if (!given_actions.empty()) {
        for (const Entity& entity : entities) {
            if (!is_action_type(entity.uid.type) || action_conforms(entity, schema, given_actions)) continue;
            return std::unexpected(hierarchy_or_non_conforming(entities));
        }
    }

    if (actions == SchemaActions::Add) {
        const auto& declared = schema.action_entities();
        if (given_actions.empty()) {
            entities.insert(entities.end(), declared.begin(), declared.end());
        } else {
            // given_actions points into `entities`: decide before growing it.
            std::vector<const Entity*> missing;
            for (const Entity& action : declared)
                if (!contains(given_actions, action.uid)) missing.push_back(&action);
            entities.reserve(entities.size() + missing.size());
            for (const Entity* action : missing) entities.push_back(*action);
        }
    }
    return Entities::create(std::move(entities));
}

bool conforms(const Entity& entity, const Schema& schema) {
    if (!is_action_type(entity.uid.type)) return entity_conforms(entity, schema);
    const EntityUid* self = &entity.uid;
    return action_conforms(entity, schema, std::span(&self, 1));
}

}  // namespace cedar
