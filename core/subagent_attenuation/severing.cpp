#include "core/subagent_attenuation/severing.hpp"

#include <deque>
#include <optional>
#include <unordered_set>
#include <utility>

namespace hm::subagent {

std::vector<Uuid> collect_descendants(const RunHandleRegistry& registry, const Uuid& root) {
    std::vector<Uuid> live_descendants;
    std::unordered_set<Uuid> visited{root};
    std::deque<Uuid> queue{root};
    while (!queue.empty()) {
        const Uuid parent = queue.front();
        queue.pop_front();
        for (const Uuid& child : registry.children_of(parent)) {
            if (!visited.insert(child).second) continue;
            queue.push_back(child);
            if (registry.is_live(child)) live_descendants.push_back(child);
        }
    }
    return live_descendants;
}

SeverOutcome sever_handle_subtree(RunHandleRegistry& registry, const Uuid& root) {
    std::vector<Uuid> descendants;
    bool from_log = false;
    if (std::optional<SeverRecord> logged = registry.sever_record(root)) {
        if (logged->completed)
            return {SeverOutcome::Severed{static_cast<std::uint64_t>(logged->descendants.size()), true}};
        descendants = std::move(logged->descendants);
        from_log = true;
    } else if (registry.is_live(root) || registry.is_invalidated(root)) {
        descendants = collect_descendants(registry, root);
    } else {
        return {SeverOutcome::NotFound{}};
    }

    for (const Uuid& descendant : descendants)
        registry.invalidate_handle(descendant, InvalidationReason::ParentHandleInvalidated);
    registry.invalidate_handle(root, InvalidationReason::SeverSubtree);

    const auto count = static_cast<std::uint64_t>(descendants.size());
    registry.record_sever(root, SeverRecord{std::move(descendants), true});
    return {SeverOutcome::Severed{count, from_log}};
}

}  // namespace hm::subagent
