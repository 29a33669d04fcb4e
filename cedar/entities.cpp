#include "cedar/entities.hpp"

namespace cedar {

std::expected<Entities, std::string> Entities::create(std::vector<Entity> entities) {
    Entities store;
    store.nodes_.reserve(entities.size());
    // The entries with parents in the order given, not the map's (which
    // follows the keyed hash), so the vertex a cycle is reported by is the
    // same in every process. One without parents has no ancestors to find.
    std::vector<decltype(store.nodes_)::value_type*> given;
    for (auto& e : entities) {
        EntityUid key = e.uid;
        auto [it, inserted] = store.nodes_.try_emplace(std::move(key), Node{std::move(e), {}});
        if (!inserted) return std::unexpected("duplicate entity entry `" + it->first.to_string() + "`");
        if (!it->second.entity.parents.empty()) given.push_back(&*it);
    }
    // Ancestors by depth-first search from each entity. Like Cedar, a
    // hierarchy with a cycle is refused; the visited set keeps the search
    // finite until the cycle shows.
    std::vector<const EntityUid*> stack;
    for (auto* entry : given) {
        auto& [uid, node] = *entry;
        auto& seen = node.ancestors;
        stack.clear();
        for (const auto& p : node.entity.parents) stack.push_back(&p);
        while (!stack.empty()) {
            const EntityUid* cur = stack.back();
            stack.pop_back();
            if (!seen.insert(*cur).second) continue;
            auto parent = store.nodes_.find(*cur);
            if (parent == store.nodes_.end()) continue;
            for (const auto& p : parent->second.entity.parents)
                if (!seen.contains(p)) stack.push_back(&p);
        }
        if (seen.contains(uid))
            return std::unexpected("input graph has a cycle containing vertex `" + uid.to_string() + "`");
    }
    return store;
}

const Entity* Entities::find(const EntityUid& uid) const noexcept {
    auto it = nodes_.find(uid);
    return it == nodes_.end() ? nullptr : &it->second.entity;
}

bool Entities::is_in(const EntityUid& descendant, const EntityUid& ancestor) const {
    if (descendant == ancestor) return true;
    auto it = nodes_.find(descendant);
    return it != nodes_.end() && it->second.ancestors.contains(ancestor);
}

}  // namespace cedar
