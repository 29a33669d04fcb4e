/*
 * Maps a type name or action id to an index into the declaration vectors through a hash map, and
 * returns null when the key is absent.
 */
#include "cedar/schema.hpp"

namespace cedar {

const EntityTypeDecl* Schema::find_entity_type(std::string_view name) const noexcept {
    auto it = entity_type_index_.find(name);
    return it == entity_type_index_.end() ? nullptr : &entity_types_[it->second];
}

const ActionDecl* Schema::find_action(const EntityUid& uid) const noexcept {
    auto it = action_index_.find(uid);
    return it == action_index_.end() ? nullptr : &actions_[it->second];
}

}  // namespace cedar
