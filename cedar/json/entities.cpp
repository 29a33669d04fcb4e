/*
 * Turns parsed JSON into Entity and Entities values. entities_from_json walks the array and has
 * entity_from_json convert each element. It refuses an action that has a non-action parent, then
 * hands the whole list to Entities::create. entity_from_json reads the uid first, so that every
 * later error can name the entity. attrs and tags share record_member, which converts each member
 * with value_from_json. Each step stops at the first error and returns it as text, prefixed with
 * the place where it was found.
 */
#include "cedar/json/entities.hpp"

#include <vector>

#include "cedar/json/value.hpp"

namespace cedar {

namespace {

std::expected<Record, std::string> record_member(const hm::json::Object& o, std::string_view key) {
    const hm::json::Value* v = o.find(key);
    // A missing key gives an empty Record, but a key that is present with any non-object value,
    // null included, is an error.
    if (!v) return Record();
    if (!v->is_object()) return std::unexpected("`" + std::string(key) + "` must be an object");
    std::vector<Field> fields;
    fields.reserve(v->as_object().size());
    for (const auto& m : v->as_object()) {
        auto value = value_from_json(m.value);
        // The first member that fails to convert ends the whole record, and the message names both
        // the key and the member.
        if (!value) return std::unexpected("in `" + std::string(key) + "` member `" + m.key + "`: " + value.error());
        fields.emplace_back(m.key, std::move(*value));
    }
    return Record::from(std::move(fields));
}

}  // namespace

std::expected<Entity, std::string> entity_from_json(const hm::json::Value& json) {
    const hm::json::Object* o = json.if_object();
    if (!o) return std::unexpected(std::string("an entity must be a JSON object"));
    const hm::json::Value* uid_json = o->find("uid");
    if (!uid_json) return std::unexpected(std::string("an entity needs a `uid`"));
    auto uid = entity_uid_from_json(*uid_json);
    if (!uid) return std::unexpected("in `uid`: " + uid.error());
    // The uid is parsed before anything else so that every later message can begin with the
    // entity's uid.
    Entity e;
    e.uid = std::move(*uid);
    auto attrs = record_member(*o, "attrs");
    if (!attrs) return std::unexpected("entity " + e.uid.to_string() + ": " + attrs.error());
    e.attrs = std::move(*attrs);
    auto tags = record_member(*o, "tags");
    if (!tags) return std::unexpected("entity " + e.uid.to_string() + ": " + tags.error());
    e.tags = std::move(*tags);
    // A missing `parents` leaves the list empty. Parents are appended in array order and are not
    // deduplicated here.
    if (const hm::json::Value* parents = o->find("parents")) {
        if (!parents->is_array()) return std::unexpected("entity " + e.uid.to_string() + ": `parents` must be an array");
        for (const auto& p : parents->as_array()) {
            auto parent = entity_uid_from_json(p);
            if (!parent) return std::unexpected("entity " + e.uid.to_string() + ": in `parents`: " + parent.error());
            e.parents.push_back(std::move(*parent));
        }
    }
    return e;
}

std::expected<Entities, std::string> entities_from_json(const hm::json::Value& json) {
    if (!json.is_array()) return std::unexpected(std::string("the entities must be a JSON array"));
    std::vector<Entity> entities;
    entities.reserve(json.as_array().size());
    for (const auto& item : json.as_array()) {
        auto e = entity_from_json(item);
        // The first bad entity ends the conversion, and the entities after it are not examined.
        if (!e) return std::unexpected(e.error());
        // Actions may only be grouped under actions.
        if (is_action_type(e->uid.type))
            for (const auto& parent : e->parents)
                if (!is_action_type(parent.type))
                    return std::unexpected("action `" + e->uid.to_string() + "` has a non-action parent `" +
                                           parent.to_string() + "`");
        entities.push_back(std::move(*e));
    }
    // Only Entities::create sees the whole list, so checks that need all of the entities at once
    // are left to it.
    return Entities::create(std::move(entities));
}

}  // namespace cedar
