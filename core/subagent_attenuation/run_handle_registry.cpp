#include "core/subagent_attenuation/run_handle_registry.hpp"

namespace hm::subagent {
namespace {

std::optional<Uuid> tenant_of(const RunHandle& handle) {
    if (handle.tenant_uuid) return handle.tenant_uuid;
    auto parsed = Uuid::parse(handle.tenant_id);
    if (!parsed) return std::nullopt;
    return *parsed;
}

}  // namespace

std::expected<void, RegisterRefusal> RunHandleRegistry::register_handle(RunHandle handle, RunHandleRole role) {
    const Uuid id = handle.run_handle_id;
    const Uuid parent = handle.parent_handle_id;
    const Uuid agent = handle.agent_id;
    if (!live_.insert_if_absent(id, std::move(handle))) return std::unexpected(RegisterRefusal::AlreadyLive);

    // Checked after the insert: an invalidation racing with this call either
    // finds the handle live and removes it, or has recorded itself by now.
    // Meanwhile lookups answer Invalidated: they read the record after live.
    if (invalidated_.contains(id)) {
        live_.erase(id);
        return std::unexpected(RegisterRefusal::AlreadyInvalidated);
    }
    const bool has_parent = parent != id;
    if (has_parent && invalidated_.contains(parent)) {
        invalidate_handle(id, InvalidationReason::ParentHandleInvalidated);
        return std::unexpected(RegisterRefusal::ParentInvalidated);
    }

    if (has_parent) children_.upsert(parent, [&](std::vector<Uuid>& children) { children.push_back(id); });
    subagent_handles_.upsert(agent, [&](std::unordered_set<Uuid>& ids) { ids.insert(id); });
    if (role == RunHandleRole::Root) root_handles_.insert_if_absent(id, {});
    return {};
}

RunHandleLookup RunHandleRegistry::lookup_handle(const Uuid& run_handle_id) const {
    // Probed in the reverse of the order an id passes through the maps: the
    // flag, then live, then the marks and records that only ever appear.
    // invalidate_handle writes the record before it takes the handle, so an
    // id found in neither map was in neither at the moment live was probed.
    const bool incomplete = incomplete_.load();
    std::optional<RunHandle> live = live_.get(run_handle_id);
    const bool marked = unavailable_ids_.contains(run_handle_id);
    if (auto record = invalidated_.get(run_handle_id)) return {RunHandleLookup::Invalidated{*record}};
    if (marked) return {RunHandleLookup::Unavailable{}};
    if (live) return {RunHandleLookup::Live{std::move(*live)}};
    if (incomplete) return {RunHandleLookup::Unavailable{}};
    return {RunHandleLookup::NotFound{}};
}

bool RunHandleRegistry::is_registered_subagent(const Uuid& agent_id) const {
    const auto holds_handles =
        subagent_handles_.visit(agent_id, [](const std::unordered_set<Uuid>& ids) { return !ids.empty(); });
    if (holds_handles.value_or(false)) return true;
    return known_subagents_.contains(agent_id);
}

void RunHandleRegistry::invalidate_handle(const Uuid& run_handle_id, InvalidationReason reason) {
    const Instant now = clock_();
    // The record goes in before the handle leaves the live map. A reader
    // probes live and then the record: one that misses the handle in live
    // finds the record, and one in between sees Invalidated, which wins.
    invalidated_.insert_if_absent(run_handle_id, InvalidationRecord{reason, now});
    const std::optional<RunHandle> removed = live_.take(run_handle_id);
    if (!removed) return;
    if (const std::optional<Uuid> tenant = tenant_of(*removed))
        invalidated_owners_.insert_if_absent(run_handle_id, HandleOwner{*tenant, removed->agent_id});
}

}  // namespace hm::subagent
