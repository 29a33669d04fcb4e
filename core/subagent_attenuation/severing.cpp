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
    std::optional<SeverRecord> logged = registry.sever_record(root);
    if (!logged) {
        // Live probed before the record, as the registry's readers do, so a
        // root being invalidated is never taken for an unknown one.
        if (!registry.is_live(root) && !registry.is_invalidated(root)) return {SeverOutcome::NotFound{}};
        descendants = collect_descendants(registry, root);
        // Logged as unfinished before anything changes: severs of this root
        // running alongside all work from the first list logged, so they
        // invalidate the same runs and report the same count, and a walk
        // that met the other's runs already invalidated never logs its
        // shorter list over the longer one.
        logged = registry.claim_sever(root, SeverRecord{descendants, false});
    }
    if (logged) {
        if (logged->completed)
            return {SeverOutcome::Severed{static_cast<std::uint64_t>(logged->descendants.size()), true}};
        descendants = std::move(logged->descendants);
        from_log = true;
    }

    for (const Uuid& descendant : descendants)
        registry.invalidate_handle(descendant, InvalidationReason::ParentHandleInvalidated);
    registry.invalidate_handle(root, InvalidationReason::SeverSubtree);

    const auto count = static_cast<std::uint64_t>(descendants.size());
    registry.record_sever(root, SeverRecord{std::move(descendants), true});
    return {SeverOutcome::Severed{count, from_log}};
}

}  // namespace hm::subagent
