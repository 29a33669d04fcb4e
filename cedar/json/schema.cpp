// Conversion of a schema from Cedar's JSON form.
//
// Three passes: register every declaration under its qualified name (so any
// declaration may refer to any other, whatever the order of the JSON keys),
// then resolve the types, common types on first use, then link the actions
// into their groups. Errors name the declaration and the attribute they
// were found in.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <unordered_set>

#include "base/keyed_hash.hpp"
#include "cedar/identifier.hpp"
#include "cedar/json/schema.hpp"

namespace cedar {

namespace {

namespace json = hm::json;

template <class T>
using Result = std::expected<T, std::string>;

// The basename of every action's entity type, as in "Action" or "N::Action". For that reason no
// entity type may use it as its name.
constexpr std::string_view kActionBasename = "Action";
// A name with this prefix is looked up only among the built-in types, never among common or entity
// types.
constexpr std::string_view kBuiltinPrefix = "__cedar::";
// The positions here match the extensions_ array. Both builtin_type and read_type turn a name into
// an index by its position in this list.
constexpr std::array<std::string_view, 4> kExtensionNames = {"decimal", "ipaddr", "datetime", "duration"};

std::string ticked(std::string_view text) { return "`" + std::string(text) + "`"; }

// An empty namespace leaves the name as it is. For example, qualify("App", "User") gives
// "App::User" and qualify("", "User") gives "User".
std::string qualify(std::string_view ns, std::string_view name) {
    if (ns.empty()) return std::string(name);
    std::string out;
    out.reserve(ns.size() + 2 + name.size());
    out.append(ns).append("::").append(name);
    return out;
}

std::string namespace_label(std::string_view ns) {
    return ns.empty() ? std::string("the empty namespace") : "namespace " + ticked(ns);
}

bool is_unqualified(std::string_view name) { return name.find("::") == std::string_view::npos; }

// The type keywords of the JSON form and the primitive names: a common type
// named like one of them could never be referred to.
bool is_reserved_type_name(std::string_view name) {
    constexpr std::array<std::string_view, 8> names = {"Bool", "Boolean", "Entity", "Extension",
                                                       "Long", "Record",  "Set",    "String"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Each key present must appear in `allowed` or in `also_allowed`. The first key that does not is
// the one reported. Keys that are absent are not checked here.
Result<void> check_keys(const json::Object& object, std::initializer_list<std::string_view> allowed,
                        std::span<const std::string_view> also_allowed = {}) {
    for (const auto& member : object) {
        auto is = [&](std::string_view k) { return k == member.key; };
        if (std::none_of(allowed.begin(), allowed.end(), is) &&
            std::none_of(also_allowed.begin(), also_allowed.end(), is))
            return std::unexpected("unexpected key " + ticked(member.key));
    }
    return {};
}

// Annotation names may be reserved words, since only is_any_ident is applied. A value may be a
// string or null.
Result<void> check_annotations(const json::Value& value) {
    const json::Object* object = value.if_object();
    if (!object) return std::unexpected(std::string("`annotations` must be an object"));
    for (const auto& member : *object) {
        if (!is_any_ident(member.key)) return std::unexpected("invalid annotation name " + ticked(member.key));
        if (!member.value.is_string() && !member.value.is_null())
            return std::unexpected("annotation " + ticked(member.key) + " must be a string");
    }
    return {};
}

// A missing key and a key of the wrong kind give different messages. The returned pointer points
// into `parent`.
Result<const json::Object*> required_object(const json::Object& parent, std::string_view key) {
    const json::Value* value = parent.find(key);
    if (!value) return std::unexpected("missing key " + ticked(key));
    const json::Object* object = value->if_object();
    if (!object) return std::unexpected(ticked(key) + " must be an object");
    return object;
}

Result<const std::string*> required_string(const json::Object& parent, std::string_view key) {
    const json::Value* value = parent.find(key);
    if (!value) return std::unexpected("missing key " + ticked(key));
    const std::string* text = value->if_string();
    if (!text) return std::unexpected(ticked(key) + " must be a string");
    return text;
}

std::string too_deep() {
    return "types nest more than " + std::to_string(kMaxSchemaTypeDepth) +
           " levels deep (counting common type references)";
}

// Where a type appears decides which keys may sit beside "type".
enum class Position : std::uint8_t { Plain, Attribute, CommonType };

}  // namespace

// Converts one JSON schema into a Schema in three passes, all driven by read(). The first pass
// registers every namespace's common types, entity types and actions under qualified names and
// remembers their JSON. The second resolves common types lazily with cycle detection, then reads
// entity types and actions. The last computes the transitive action ancestors. Types are appended
// to schema_.types_ and referred to by index. The JSON pointers and namespace views kept here
// point into the root passed to read, so that root must outlive the call.
class SchemaJsonReader {
public:
    Result<Schema> read(const json::Value& root);

private:
    // Resolving marks a common type that is being read further up the call chain, so meeting it
    // again means a reference cycle.
    enum class State : std::uint8_t { Pending, Resolving, Done };
    // The resolved id and levels are cached once the state is Done, so later references reuse them
    // without reading the JSON again.
    struct CommonType {
        std::string name;  // qualified
        std::string_view ns;
        const json::Value* json;
        State state = State::Pending;
        TypeId id = 0;
        std::uint32_t levels = 0;
    };
    struct Source {
        std::string_view ns;
        const json::Value* json;
    };
    // A resolved type and the levels of nesting its expression spans.
    struct Typed {
        // levels is the nesting span of the expression, with common type references included. For
        // example, {"type": "Set", "element": {"type": "Long"}} spans 2.
        TypeId id;
        std::uint32_t levels;
    };

    // TypeIds are indexes into schema_.types_, given out in push order. Nothing is ever removed,
    // so an id stays valid for the whole read.
    TypeId add_type(SchemaType type) {
        schema_.types_.push_back(std::move(type));
        return static_cast<TypeId>(schema_.types_.size() - 1);
    }
    void add_builtin_types();

    Result<void> register_namespace(std::string_view ns, const json::Value& value);
    Result<void> register_common_types(std::string_view ns, const json::Object& types);
    Result<void> register_entity_types(std::string_view ns, const json::Object& types);
    Result<void> register_actions(std::string_view ns, const json::Object& actions);
    Result<void> check_shadowing() const;

    // `depth` counts the type expressions enclosing the one being read.
    Result<Typed> resolve_common(std::uint32_t index, std::uint32_t depth);
    Result<Typed> read_type(const json::Value& value, std::string_view ns, Position position, std::uint32_t depth);
    Result<Typed> read_record(const json::Object& object, std::string_view ns, std::uint32_t depth);
    Result<Typed> read_type_name(std::string_view name, std::string_view ns, bool entity_types_too,
                                 std::uint32_t depth);
    // Gives the index of the declaration in schema_.entity_types_, not a TypeId.
    Result<std::uint32_t> resolve_entity_type(std::string_view name, std::string_view ns) const;
    // Gives a TypeId for an entity type, or for a namespace's action type, creating it the first
    // time that name is referenced.
    Result<TypeId> entity_reference(std::string_view name, std::string_view ns);
    Result<std::vector<std::uint32_t>> resolve_entity_types(const json::Value& list, std::string_view ns) const;
    std::optional<TypeId> builtin_type(std::string_view name) const;
    Result<TypeId> read_record_type(const json::Value& value, std::string_view ns, std::string_view what);

    Result<void> read_entity_type(std::uint32_t index);
    Result<void> read_action(std::uint32_t index);
    Result<EntityUid> resolve_action_ref(const json::Value& ref, std::string_view ns) const;
    Result<void> link_action_groups();

    // Built up in place and moved out at the end of read. A reader therefore serves a single read
    // call, as schema_from_json does with a temporary reader.
    Schema schema_;
    // Kept in declaration order. common_index_ maps each qualified name to a position in this
    // list.
    std::vector<CommonType> common_types_;
    std::unordered_map<std::string, std::uint32_t, base::KeyedStringHash, std::equal_to<>> common_index_;
    std::vector<Source> entity_sources_;  // parallel to schema_.entity_types_
    std::vector<Source> action_sources_;  // parallel to schema_.actions_
    // Types of the namespaces that declare actions: "Action", "N::Action".
    std::unordered_set<std::string, base::KeyedStringHash, std::equal_to<>> action_types_;
    // One type per referenced entity type, by qualified name.
    std::unordered_map<std::string, TypeId, base::KeyedStringHash, std::equal_to<>> entity_references_;
    // These stay 0 until add_builtin_types runs, which read does before any type is read.
    TypeId bool_ = 0, long_ = 0, string_ = 0, empty_record_ = 0;
    std::array<TypeId, kExtensionNames.size()> extensions_{};
};

void SchemaJsonReader::add_builtin_types() {
    // On a fresh reader these come first, in this order. The empty record is shared by every
    // entity type without a shape and by every action without a context.
    bool_ = add_type({.kind = TypeKind::Bool});
    long_ = add_type({.kind = TypeKind::Long});
    string_ = add_type({.kind = TypeKind::String});
    empty_record_ = add_type({.kind = TypeKind::Record});
    for (std::size_t i = 0; i < kExtensionNames.size(); ++i)
        extensions_[i] = add_type({.kind = TypeKind::Extension, .extension = std::string(kExtensionNames[i])});
}

Result<Schema> SchemaJsonReader::read(const json::Value& root) {
    const json::Object* namespaces = root.if_object();
    if (!namespaces)
        return std::unexpected(std::string("a schema must be a JSON object whose keys are namespace names"));
    add_builtin_types();

    // Detects a namespace key that appears twice in the root object, whatever its position.
    std::unordered_set<std::string_view, base::KeyedStringHash> seen;
    for (const auto& member : *namespaces) {
        if (!seen.insert(member.key).second)
            return std::unexpected(namespace_label(member.key) + " is declared twice");
        if (auto r = register_namespace(member.key, member.value); !r) return std::unexpected(std::move(r.error()));
    }
    // Runs only after every namespace has been registered, since a clash can involve a name
    // declared in a namespace that comes later.
    if (auto r = check_shadowing(); !r) return std::unexpected(std::move(r.error()));

    // Declaration order, so the first error reported does not depend on
    // hash order.
    for (std::uint32_t i = 0; i < common_types_.size(); ++i)
        if (auto r = resolve_common(i, 0); !r) return std::unexpected(std::move(r.error()));
    // Entity types are read after every common type is resolved, but the actions and their groups
    // are not known yet.
    for (std::uint32_t i = 0; i < entity_sources_.size(); ++i)
        if (auto r = read_entity_type(i); !r) return std::unexpected(std::move(r.error()));
    for (std::uint32_t i = 0; i < action_sources_.size(); ++i)
        if (auto r = read_action(i); !r) return std::unexpected(std::move(r.error()));
    // Needs member_of for every action, so it has to follow the loop that reads the actions.
    if (auto r = link_action_groups(); !r) return std::unexpected(std::move(r.error()));

    // Each action also becomes an Entity whose parents are all its transitive ancestors, not just
    // its direct groups. It has no attributes.
    schema_.action_entities_.reserve(schema_.actions_.size());
    for (const ActionDecl& action : schema_.actions_) {
        Entity entity;
        entity.uid = action.uid;
        entity.parents = action.ancestors;
        schema_.action_entities_.push_back(std::move(entity));
    }
    return std::move(schema_);
}

// ---- registration ---------------------------------------------------------

Result<void> SchemaJsonReader::register_namespace(std::string_view ns, const json::Value& value) {
    auto fail = [&](const std::string& what) { return std::unexpected(namespace_label(ns) + ": " + what); };
    // The empty namespace needs no check. Any other name must parse as an entity type path such as
    // "A::B".
    if (!ns.empty() && !EntityType::parse(ns))
        return std::unexpected("invalid namespace name " + ticked(ns) +
                               ": expected identifiers separated by `::`, none of them reserved");
    const json::Object* object = value.if_object();
    if (!object) return fail("expected an object");
    if (auto r = check_keys(*object, {"entityTypes", "actions", "commonTypes", "annotations"}); !r)
        return fail(r.error());
    if (const json::Value* annotations = object->find("annotations")) {
        if (ns.empty()) return fail("annotations are not allowed on the empty namespace");
        if (auto r = check_annotations(*annotations); !r) return fail(r.error());
    }
    // entityTypes and actions are required even when they are empty objects, while commonTypes may
    // be left out.
    auto entity_types = required_object(*object, "entityTypes");
    if (!entity_types) return fail(entity_types.error());
    auto actions = required_object(*object, "actions");
    if (!actions) return fail(actions.error());
    // contains() first, so that a missing commonTypes is allowed. required_object then only serves
    // to check that the value is an object.
    if (object->contains("commonTypes")) {
        auto common = required_object(*object, "commonTypes");
        if (!common) return fail(common.error());
        if (auto r = register_common_types(ns, **common); !r) return r;
    }
    if (auto r = register_entity_types(ns, **entity_types); !r) return r;
    return register_actions(ns, **actions);
}

Result<void> SchemaJsonReader::register_common_types(std::string_view ns, const json::Object& types) {
    for (const auto& member : types) {
        const std::string& name = member.key;
        // Names are single identifiers, so a qualified name can only clash when the same name
        // appears twice in one namespace's object.
        if (!is_any_ident(name) || is_reserved(name))
            return std::unexpected(namespace_label(ns) + ": invalid common type name " + ticked(name));
        if (is_reserved_type_name(name))
            return std::unexpected(namespace_label(ns) + ": " + ticked(name) +
                                   " is a built-in type name and cannot name a common type");
        std::string qualified = qualify(ns, name);
        auto index = static_cast<std::uint32_t>(common_types_.size());
        if (!common_index_.try_emplace(qualified, index).second)
            return std::unexpected("common type " + ticked(qualified) + " is declared twice");
        // Only the JSON is remembered here. The type is read later by resolve_common, once every
        // name is known.
        common_types_.push_back({.name = std::move(qualified), .ns = ns, .json = &member.value});
    }
    return {};
}

Result<void> SchemaJsonReader::register_entity_types(std::string_view ns, const json::Object& types) {
    for (const auto& member : types) {
        const std::string& name = member.key;
        if (!is_any_ident(name) || is_reserved(name))
            return std::unexpected(namespace_label(ns) + ": invalid entity type name " + ticked(name));
        if (name == kActionBasename)
            return std::unexpected(namespace_label(ns) +
                                   ": `Action` cannot name an entity type; it is the type of the actions");
        std::string qualified = qualify(ns, name);
        auto index = static_cast<std::uint32_t>(schema_.entity_types_.size());
        if (!schema_.entity_type_index_.try_emplace(qualified, index).second)
            return std::unexpected("entity type " + ticked(qualified) + " is declared twice");
        // from_checked is enough because the namespace and the name were both validated above.
        schema_.entity_types_.push_back({.name = EntityType::from_checked(std::move(qualified))});
        entity_sources_.push_back({ns, &member.value});
    }
    return {};
}

Result<void> SchemaJsonReader::register_actions(std::string_view ns, const json::Object& actions) {
    const EntityType action_type = EntityType::from_checked(qualify(ns, kActionBasename));
    // A namespace with no actions adds no action type, so entity_reference cannot refer to its
    // actions by type.
    if (!actions.empty()) action_types_.insert(action_type.str());
    for (const auto& member : actions) {
        // Action ids may be any string, and the id is not checked against identifier rules.
        EntityUid uid{action_type, member.key};
        auto index = static_cast<std::uint32_t>(schema_.actions_.size());
        if (!schema_.action_index_.try_emplace(uid, index).second)
            return std::unexpected("action " + ticked(uid.to_string()) + " is declared twice");
        schema_.actions_.push_back({.uid = std::move(uid)});
        action_sources_.push_back({ns, &member.value});
    }
    return {};
}

// A name declared in a namespace may not also be declared in the empty
// namespace: an unqualified reference from inside the namespace would be
// ambiguous.
Result<void> SchemaJsonReader::check_shadowing() const {
    auto shadows = [](const std::string& qualified, std::string_view base) {
        return std::unexpected("definition of " + ticked(qualified) +
                               " illegally shadows the existing definition of " + ticked(base));
    };
    // The check works across kinds, so a common type N::X also clashes with an entity type X of
    // the empty namespace, and the other way round.
    auto declared_unqualified = [&](std::string_view base) {
        return common_index_.contains(base) || schema_.entity_type_index_.contains(base);
    };
    for (const CommonType& type : common_types_) {
        if (type.ns.empty()) continue;
        // Removes the "ns::" prefix. For example, "App::Ctx" in namespace "App" gives "Ctx".
        std::string_view base = std::string_view(type.name).substr(type.ns.size() + 2);
        if (declared_unqualified(base)) return shadows(type.name, base);
    }
    for (std::size_t i = 0; i < entity_sources_.size(); ++i) {
        if (entity_sources_[i].ns.empty()) continue;
        const EntityType& name = schema_.entity_types_[i].name;
        if (declared_unqualified(name.basename())) return shadows(name.str(), name.basename());
    }
    const EntityType empty_ns_action = EntityType::from_checked(std::string(kActionBasename));
    for (const ActionDecl& action : schema_.actions_) {
        // An empty-namespace action cannot shadow itself. For example, "App::Action::\"view\""
        // clashes with "Action::\"view\"".
        if (action.uid.type == empty_ns_action) continue;
        EntityUid base{empty_ns_action, action.uid.id};
        if (schema_.action_index_.contains(base)) return shadows(action.uid.to_string(), base.to_string());
    }
    return {};
}

// ---- types ----------------------------------------------------------------

Result<SchemaJsonReader::Typed> SchemaJsonReader::resolve_common(std::uint32_t index, std::uint32_t depth) {
    switch (common_types_[index].state) {
        case State::Done: return Typed{common_types_[index].id, common_types_[index].levels};
        case State::Resolving:
            // Also covers a common type that refers to itself directly.
            return std::unexpected("cycle in common type references containing " + ticked(common_types_[index].name));
        case State::Pending: break;
    }
    // The mark is set before the body is read, so any reference back to this type during the read
    // hits the Resolving case. No entries are added during resolution, so `type` stays valid.
    common_types_[index].state = State::Resolving;
    const CommonType& type = common_types_[index];
    auto typed = read_type(*type.json, type.ns, Position::CommonType, depth);
    // On failure the entry stays in the Resolving state. read stops at the first error, so that
    // state is never looked at again.
    if (!typed) return std::unexpected("common type " + ticked(type.name) + ": " + typed.error());
    common_types_[index].state = State::Done;
    common_types_[index].id = typed->id;
    common_types_[index].levels = typed->levels;
    return *typed;
}

Result<SchemaJsonReader::Typed> SchemaJsonReader::read_type(const json::Value& value, std::string_view ns,
                                                            Position position, std::uint32_t depth) {
    // depth counts the enclosing expressions, references included. An expression already at the
    // limit is refused before its JSON is looked at.
    if (depth >= kMaxSchemaTypeDepth) return std::unexpected(too_deep());
    const json::Object* object = value.if_object();
    if (!object) return std::unexpected(std::string("a type must be a JSON object"));
    auto kind = required_string(*object, "type");
    if (!kind) return std::unexpected(std::move(kind.error()));
    const std::string& keyword = **kind;

    // An attribute's type may carry required and annotations, and a common type's body may carry
    // annotations only. A type in any other position may carry neither.
    static constexpr std::array<std::string_view, 2> attribute_keys = {"required", "annotations"};
    std::span<const std::string_view> beside;
    if (position == Position::Attribute) beside = attribute_keys;
    if (position == Position::CommonType) beside = std::span(attribute_keys).subspan(1);
    // Annotations are validated only where they are allowed. In a plain position check_keys
    // refuses the key anyway.
    if (const json::Value* annotations = object->find("annotations"); annotations && position != Position::Plain)
        if (auto r = check_annotations(*annotations); !r) return std::unexpected(std::move(r.error()));
    auto keys = [&](std::initializer_list<std::string_view> allowed) -> Result<void> {
        auto r = check_keys(*object, allowed, beside);
        if (!r) return std::unexpected(r.error() + " in a type " + ticked(keyword));
        return {};
    };

    // Starts as an error and is overwritten by every branch that does not return early.
    Result<Typed> typed = std::unexpected(std::string());
    if (keyword == "String" || keyword == "Long" || keyword == "Boolean") {
        if (auto r = keys({"type"}); !r) return std::unexpected(std::move(r.error()));
        typed = Typed{keyword == "String" ? string_ : keyword == "Long" ? long_ : bool_, 1};
    } else if (keyword == "Set") {
        if (auto r = keys({"type", "element"}); !r) return std::unexpected(std::move(r.error()));
        const json::Value* element = object->find("element");
        if (!element) return std::unexpected(std::string("a type `Set` needs the key `element`"));
        auto inner = read_type(*element, ns, Position::Plain, depth + 1);
        if (!inner) return std::unexpected("set element: " + inner.error());
        // The stored depth counts the nesting of the resolved type only. levels also counts common
        // type references, which the depth checks use.
        std::uint32_t nested = schema_.types_[inner->id].depth + 1;
        typed = Typed{add_type({.kind = TypeKind::Set, .element = inner->id, .depth = nested}), inner->levels + 1};
    } else if (keyword == "Record") {
        if (auto r = keys({"type", "attributes", "additionalAttributes"}); !r)
            return std::unexpected(std::move(r.error()));
        typed = read_record(*object, ns, depth);
    } else if (keyword == "Entity" || keyword == "Extension" || keyword == "EntityOrCommon") {
        if (auto r = keys({"type", "name"}); !r) return std::unexpected(std::move(r.error()));
        auto name = required_string(*object, "name");
        if (!name) return std::unexpected(name.error() + " in a type " + ticked(keyword));
        if (keyword == "Entity") {
            auto reference = entity_reference(**name, ns);
            if (!reference) return std::unexpected(std::move(reference.error()));
            typed = Typed{*reference, 1};
        } else if (keyword == "Extension") {
            auto it = std::find(kExtensionNames.begin(), kExtensionNames.end(), **name);
            if (it == kExtensionNames.end()) return std::unexpected("unknown extension type " + ticked(**name));
            typed = Typed{extensions_[static_cast<std::size_t>(it - kExtensionNames.begin())], 1};
        } else {
            typed = read_type_name(**name, ns, true, depth);
        }
    } else {
        if (auto r = keys({"type"}); !r) return std::unexpected(std::move(r.error()));
        // Any other keyword is taken as the name of a common type or of a built-in type. Entity
        // types are not searched here.
        typed = read_type_name(keyword, ns, false, depth);
    }
    // A resolved common type is cached with the levels it spans. The depth check at the top of its
    // body only applied where it was first resolved, so this check catches a use of it at a deeper
    // position.
    if (typed && depth + typed->levels > kMaxSchemaTypeDepth) return std::unexpected(too_deep());
    return typed;
}

Result<SchemaJsonReader::Typed> SchemaJsonReader::read_record(const json::Object& object, std::string_view ns,
                                                              std::uint32_t depth) {
    // The flag may only be absent or false.
    if (const json::Value* open = object.find("additionalAttributes")) {
        if (!open->is_bool()) return std::unexpected(std::string("`additionalAttributes` must be a boolean"));
        // Reference Cedar refuses open records too; we keep records closed.
        if (open->as_bool())
            return std::unexpected(std::string("unsupported feature used in schema: `additionalAttributes` true"));
    }
    auto attributes = required_object(object, "attributes");
    if (!attributes) return std::unexpected(attributes.error() + " in a type `Record`");

    SchemaType record{.kind = TypeKind::Record};
    record.attributes.reserve((*attributes)->size());
    // Starts at 1 for the record itself. An empty record keeps 1 and its default depth.
    std::uint32_t levels = 1;
    for (const auto& member : **attributes) {
        auto fail = [&](const std::string& what) { return std::unexpected("attribute " + ticked(member.key) + ": " + what); };
        auto typed = read_type(member.value, ns, Position::Attribute, depth + 1);
        if (!typed) return fail(typed.error());
        bool required = true;
        // read_type has already accepted this value, which means it is an object, so as_object()
        // is safe here.
        if (const json::Value* flag = member.value.as_object().find("required")) {
            if (!flag->is_bool()) return fail("`required` must be a boolean");
            required = flag->as_bool();
        }
        levels = std::max(levels, typed->levels + 1);
        record.depth = std::max(record.depth, schema_.types_[typed->id].depth + 1);
        record.attributes.push_back({.name = member.key, .type = typed->id, .required = required});
    }
    // Sorting by name puts equal names next to each other, so a key repeated in the JSON object is
    // found by adjacent_find.
    std::sort(record.attributes.begin(), record.attributes.end(),
              [](const AttributeType& a, const AttributeType& b) { return a.name < b.name; });
    auto twice = std::adjacent_find(record.attributes.begin(), record.attributes.end(),
                                    [](const AttributeType& a, const AttributeType& b) { return a.name == b.name; });
    if (twice != record.attributes.end())
        return std::unexpected("attribute " + ticked(twice->name) + " is declared twice");
    // Every record expression gets a new TypeId. Records are not shared the way entity references
    // are.
    return Typed{add_type(std::move(record)), levels};
}

// Here the boolean is named "Bool", the name used after "__cedar::" or alone. The "Boolean"
// keyword is handled in read_type.
std::optional<TypeId> SchemaJsonReader::builtin_type(std::string_view name) const {
    if (name == "Bool") return bool_;
    if (name == "Long") return long_;
    if (name == "String") return string_;
    auto it = std::find(kExtensionNames.begin(), kExtensionNames.end(), name);
    if (it != kExtensionNames.end()) return extensions_[static_cast<std::size_t>(it - kExtensionNames.begin())];
    return std::nullopt;
}

// A type named by a name: a common type, then (for "EntityOrCommon") an
// entity type, then a built-in type. "__cedar::" names only the built-ins.
Result<SchemaJsonReader::Typed> SchemaJsonReader::read_type_name(std::string_view name, std::string_view ns,
                                                                 bool entity_types_too, std::uint32_t depth) {
    auto unresolved = [&] { return std::unexpected("failed to resolve type " + ticked(name)); };
    if (name.starts_with(kBuiltinPrefix)) {
        // For example, "__cedar::ipaddr" gives extensions_[1]. "__cedar::Foo" fails without trying
        // common types.
        if (auto builtin = builtin_type(name.substr(kBuiltinPrefix.size()))) return Typed{*builtin, 1};
        return unresolved();
    }
    if (auto parsed = EntityType::parse(name); !parsed) return std::unexpected("invalid type name " + ticked(name));

    auto common = [&](std::string_view qualified) -> const std::uint32_t* {
        auto it = common_index_.find(qualified);
        return it == common_index_.end() ? nullptr : &it->second;
    };
    const std::uint32_t* found = nullptr;
    // An unqualified name is first looked up in the enclosing namespace, then as written. For
    // example, "Ctx" in App tries "App::Ctx" and then "Ctx".
    if (is_unqualified(name) && !ns.empty()) found = common(qualify(ns, name));
    if (!found) found = common(name);
    if (found) {
        // The reference counts as one more level, both in the depth passed on and in the levels
        // returned.
        auto typed = resolve_common(*found, depth + 1);
        if (!typed) return typed;
        return Typed{typed->id, typed->levels + 1};
    }
    if (entity_types_too) {
        // If no entity type or action type matches, the search falls through to the built-in
        // types.
        if (auto reference = entity_reference(name, ns)) return Typed{*reference, 1};
    } else if (is_unqualified(name) && schema_.entity_type_index_.contains(name)) {
        // An entity type of the empty namespace hides the built-in type of
        // its name even here, where it cannot be meant (as in Cedar).
        return std::unexpected("failed to resolve type " + ticked(name) +
                               ": it names an entity type, which needs {\"type\": \"Entity\", \"name\": ...}");
    }
    // Only unqualified names reach the built-ins, so "Long" resolves but "App::Long" does not.
    if (is_unqualified(name))
        if (auto builtin = builtin_type(name)) return Typed{*builtin, 1};
    return unresolved();
}

// Names without "::" are looked up in the enclosing namespace first, then in
// the empty namespace; qualified names are taken as they are.
Result<std::uint32_t> SchemaJsonReader::resolve_entity_type(std::string_view name, std::string_view ns) const {
    // For example, in namespace App the name "User" tries "App::User" and then "User", while
    // "Other::User" is looked up only as written.
    if (!EntityType::parse(name)) return std::unexpected("invalid entity type name " + ticked(name));
    auto find = [&](std::string_view qualified) -> const std::uint32_t* {
        auto it = schema_.entity_type_index_.find(qualified);
        return it == schema_.entity_type_index_.end() ? nullptr : &it->second;
    };
    const std::uint32_t* found = nullptr;
    if (is_unqualified(name) && !ns.empty()) found = find(qualify(ns, name));
    if (!found) found = find(name);
    if (!found) return std::unexpected("undeclared entity type " + ticked(name));
    return *found;
}

Result<std::vector<std::uint32_t>> SchemaJsonReader::resolve_entity_types(const json::Value& list,
                                                                          std::string_view ns) const {
    const json::Array* names = list.if_array();
    if (!names) return std::unexpected(std::string("expected an array of entity type names"));
    std::vector<std::uint32_t> out;
    out.reserve(names->size());
    for (const json::Value& name : *names) {
        const std::string* text = name.if_string();
        if (!text) return std::unexpected(std::string("expected an array of entity type names"));
        auto index = resolve_entity_type(*text, ns);
        if (!index) return std::unexpected(std::move(index.error()));
        // Order and duplicates are kept as given. memberOfTypes removes duplicates afterwards, but
        // appliesTo does not.
        out.push_back(*index);
    }
    return out;
}

// An attribute may also refer to the actions of a namespace, by their type.
Result<TypeId> SchemaJsonReader::entity_reference(std::string_view name, std::string_view ns) {
    // Stays empty when the name refers to an action type, because action types have no declaration
    // in entity_types_.
    std::optional<std::uint32_t> declaration;
    std::string qualified;
    if (auto index = resolve_entity_type(name, ns)) {
        declaration = *index;
        qualified = schema_.entity_types_[*index].name.str();
    } else if (is_unqualified(name) && !ns.empty() && action_types_.contains(qualify(ns, name))) {
        qualified = qualify(ns, name);
    } else if (action_types_.contains(name)) {
        qualified = std::string(name);
    } else {
        // The failed lookup's message is reported, which is "undeclared entity type" for a name
        // that matches nothing.
        return std::unexpected(std::move(index.error()));
    }
    // Every reference to the same qualified name shares one TypeId, so equal entity types compare
    // equal by id.
    auto [it, inserted] = entity_references_.try_emplace(qualified, 0);
    if (inserted)
        it->second = add_type({.kind = TypeKind::Entity,
                               .entity = EntityType::from_checked(std::move(qualified)),
                               .declaration = declaration});
    return it->second;
}

Result<TypeId> SchemaJsonReader::read_record_type(const json::Value& value, std::string_view ns,
                                                  std::string_view what) {
    auto typed = read_type(value, ns, Position::Plain, 0);
    if (!typed) return std::unexpected(std::string(what) + ": " + typed.error());
    // The kind of the resolved type is what is checked, so a common type that names a record is
    // accepted.
    if (schema_.types_[typed->id].kind != TypeKind::Record)
        return std::unexpected(std::string(what) + " is declared with a type other than `Record`");
    return typed->id;
}

// ---- entity types and actions ----------------------------------------------

Result<void> SchemaJsonReader::read_entity_type(std::uint32_t index) {
    const Source& source = entity_sources_[index];
    EntityTypeDecl& decl = schema_.entity_types_[index];
    auto fail = [&](const std::string& what) { return std::unexpected("entity type " + ticked(decl.name.str()) + ": " + what); };
    const json::Object* object = source.json->if_object();
    if (!object) return fail("expected an object");
    if (const json::Value* annotations = object->find("annotations"))
        if (auto r = check_annotations(*annotations); !r) return fail(r.error());
    // Set before anything else, so an enum type and an entity type without a shape both get the
    // shared empty record.
    decl.shape = empty_record_;

    // An enum type may have only annotations beside enum. Its ids are sorted and deduplicated, so
    // ["b", "a", "b"] becomes ["a", "b"].
    if (const json::Value* ids = object->find("enum")) {
        if (auto r = check_keys(*object, {"enum", "annotations"}); !r)
            return fail(r.error() + " beside `enum`");
        const json::Array* list = ids->if_array();
        if (!list || list->empty()) return fail("`enum` must be a non-empty array of strings");
        std::vector<std::string> sorted;
        sorted.reserve(list->size());
        for (const json::Value& id : *list) {
            if (!id.is_string()) return fail("`enum` must be a non-empty array of strings");
            sorted.push_back(id.as_string());
        }
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        decl.enum_ids = std::move(sorted);
        return {};
    }

    if (auto r = check_keys(*object, {"memberOfTypes", "shape", "tags", "annotations"}); !r) return fail(r.error());
    if (const json::Value* parents = object->find("memberOfTypes")) {
        auto indices = resolve_entity_types(*parents, source.ns);
        if (!indices) return fail("memberOfTypes: " + indices.error());
        // Sorted index order, with duplicates removed.
        std::sort(indices->begin(), indices->end());
        indices->erase(std::unique(indices->begin(), indices->end()), indices->end());
        decl.member_of_types = std::move(*indices);
    }
    if (const json::Value* shape = object->find("shape")) {
        auto record = read_record_type(*shape, source.ns, "shape");
        if (!record) return fail(record.error());
        decl.shape = *record;
    }
    if (const json::Value* tags = object->find("tags")) {
        // Tags may be of any type, not just a record.
        auto typed = read_type(*tags, source.ns, Position::Plain, 0);
        if (!typed) return fail("tags: " + typed.error());
        decl.tags = typed->id;
    }
    return {};
}

// {"id": "view", "type": "Action"} names an action; the type is "Action"
// when left out and resolves like an entity type name, so "Action" is the
// enclosing namespace's action type if it declares the action, else the
// empty namespace's.
Result<EntityUid> SchemaJsonReader::resolve_action_ref(const json::Value& ref, std::string_view ns) const {
    const json::Object* object = ref.if_object();
    if (!object) return std::unexpected(std::string("a group must be an object with `id` and optionally `type`"));
    if (auto r = check_keys(*object, {"id", "type"}); !r) return std::unexpected(std::move(r.error()));
    auto id = required_string(*object, "id");
    if (!id) return std::unexpected(std::move(id.error()));
    // Defaults to "Action", which is then resolved like any unqualified action type.
    std::string_view type = kActionBasename;
    if (object->contains("type")) {
        auto given = required_string(*object, "type");
        if (!given) return std::unexpected(std::move(given.error()));
        type = **given;
    }
    auto parsed = EntityType::parse(type);
    if (!parsed) return std::unexpected("invalid action type name " + ticked(type));
    // For example, in App the reference {"id": "read"} tries App::Action::"read" first, then
    // Action::"read". A qualified type is looked up only as written.
    if (is_unqualified(type) && !ns.empty()) {
        EntityUid local{EntityType::from_checked(qualify(ns, type)), **id};
        if (schema_.action_index_.contains(local)) return local;
    }
    EntityUid uid{std::move(*parsed), **id};
    if (!schema_.action_index_.contains(uid)) return std::unexpected("undeclared action " + ticked(uid.to_string()));
    return uid;
}

Result<void> SchemaJsonReader::read_action(std::uint32_t index) {
    const Source& source = action_sources_[index];
    auto fail = [&](const std::string& what) {
        return std::unexpected("action " + ticked(schema_.actions_[index].uid.to_string()) + ": " + what);
    };
    const json::Object* object = source.json->if_object();
    if (!object) return fail("expected an object");
    // Refused before the key check so that the message names the unsupported feature rather than
    // an unexpected key.
    if (object->contains("attributes")) return fail("unsupported feature used in schema: action attributes");
    if (auto r = check_keys(*object, {"memberOf", "appliesTo", "annotations"}); !r) return fail(r.error());
    if (const json::Value* annotations = object->find("annotations"))
        if (auto r = check_annotations(*annotations); !r) return fail(r.error());

    // A null memberOf counts as absent.
    if (const json::Value* groups = object->find("memberOf"); groups && !groups->is_null()) {
        const json::Array* list = groups->if_array();
        if (!list) return fail("`memberOf` must be an array");
        std::vector<EntityUid> member_of;
        member_of.reserve(list->size());
        for (const json::Value& ref : *list) {
            auto uid = resolve_action_ref(ref, source.ns);
            if (!uid) return fail("memberOf: " + uid.error());
            member_of.push_back(std::move(*uid));
        }
        // Every uid stored here was checked to exist in action_index_, which link_action_groups
        // relies on when it calls at().
        schema_.actions_[index].member_of = std::move(member_of);
    }

    if (const json::Value* applies = object->find("appliesTo"); applies && !applies->is_null()) {
        const json::Object* applies_object = applies->if_object();
        if (!applies_object) return fail("`appliesTo` must be an object");
        if (auto r = check_keys(*applies_object, {"principalTypes", "resourceTypes", "context"}); !r)
            return fail("appliesTo: " + r.error());
        // The context defaults to the shared empty record when none is given.
        AppliesTo applies_to{.context = empty_record_};
        // Once appliesTo is present, both lists are required, though either may be an empty array.
        for (auto [key, target] : {std::pair{"principalTypes", &applies_to.principal_types},
                                   std::pair{"resourceTypes", &applies_to.resource_types}}) {
            const json::Value* list = applies_object->find(key);
            if (!list) return fail("appliesTo: missing key " + ticked(key));
            auto indices = resolve_entity_types(*list, source.ns);
            if (!indices) return fail(std::string(key) + ": " + indices.error());
            *target = std::move(*indices);
        }
        if (const json::Value* context = applies_object->find("context")) {
            auto record = read_record_type(*context, source.ns, "context");
            if (!record) return fail(record.error());
            applies_to.context = *record;
        }
        schema_.actions_[index].applies_to = std::move(applies_to);
    }
    return {};
}

// Ancestors of every action, depth first without recursion so that a long
// chain of groups cannot exhaust the stack; a group reached again while it
// is still open is a cycle.
Result<void> SchemaJsonReader::link_action_groups() {
    auto& actions = schema_.actions_;
    const std::size_t n = actions.size();
    // Each action's groups as action indexes, so the walk below does no map lookups.
    std::vector<std::vector<std::uint32_t>> groups(n);
    for (std::size_t i = 0; i < n; ++i)
        for (const EntityUid& group : actions[i].member_of) groups[i].push_back(schema_.action_index_.at(group));

    enum class Mark : std::uint8_t { New, Open, Closed };
    std::vector<Mark> marks(n, Mark::New);
    std::vector<std::pair<std::uint32_t, std::size_t>> stack;  // action, next group to visit
    for (std::uint32_t root = 0; root < n; ++root) {
        if (marks[root] != Mark::New) continue;
        marks[root] = Mark::Open;
        stack.emplace_back(root, 0);
        while (!stack.empty()) {
            // The reference is taken again on every pass, since emplace_back below may move the
            // stack's storage.
            auto& [action, next] = stack.back();
            if (next < groups[action].size()) {
                std::uint32_t group = groups[action][next++];
                // A group still open is on the current path, so this is a cycle. An action that
                // lists itself is caught here too.
                if (marks[group] == Mark::Open)
                    return std::unexpected("cycle in action hierarchy containing " + ticked(actions[group].uid.to_string()));
                // A closed group already has its final ancestors, so it is not visited again.
                if (marks[group] == Mark::New) {
                    marks[group] = Mark::Open;
                    stack.emplace_back(group, 0);
                }
                continue;
            }
            // Every group is closed by now, so each group's ancestor list is complete. For
            // example, if A is in B and B is in C, then C gets [], B gets [C] and A gets [B, C].
            std::vector<EntityUid> ancestors;
            for (std::uint32_t group : groups[action]) {
                ancestors.push_back(actions[group].uid);
                ancestors.insert(ancestors.end(), actions[group].ancestors.begin(), actions[group].ancestors.end());
            }
            // Sorted and deduplicated, so an ancestor reached along two paths appears only once.
            std::sort(ancestors.begin(), ancestors.end());
            ancestors.erase(std::unique(ancestors.begin(), ancestors.end()), ancestors.end());
            actions[action].ancestors = std::move(ancestors);
            marks[action] = Mark::Closed;
            stack.pop_back();
        }
    }
    return {};
}

std::expected<Schema, std::string> schema_from_json(const hm::json::Value& json) {
    // A new reader is made for each call, because read moves its schema out.
    return SchemaJsonReader{}.read(json);
}

}  // namespace cedar
