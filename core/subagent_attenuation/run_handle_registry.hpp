// The sub-agent run handles: the live ones, the invalidated ones with why and
// when, and the indexes the authorization road consults.
//
// Every member map is sharded (see sharded_map.hpp). An operation takes one
// shard lock at a time and releases it before touching the next map, so an
// operation that visits several maps may see another caller's change in
// between. Each answer is still one that held at some moment of the call,
// because writers and readers visit the maps in opposite orders:
//
// - A handle id goes from unknown to live to invalidated, never back: the
//   first invalidation record of an id is final, an invalidated id never
//   becomes live again, and records, marks, root marks and sub-agent entries
//   are never removed.
// - invalidate_handle writes the record, then takes the handle out of live;
//   register_handle puts the handle into live, then looks for a record.
// - Readers probe live first and the record after it (lookup_handle, and
//   so resolve_run_handle; sever_handle_subtree's root test). A handle being
//   invalidated then reads Live or Invalidated, never unknown: if live no
//   longer holds it, its record was written before that probe.
// - register_handle fills the side maps (children, the agent's handles, the
//   root mark) after the handle is live. A reader meanwhile may find it live
//   but not yet a root, nor its agent a registered sub-agent; both readings
//   err on the strict side (the per-call check applies; the ancestor walk
//   goes one handle further and vouches for one more agent).
// - is_registered_subagent reads two maps that only grow: a false answer was
//   true when the first was read.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/json/uuid.hpp"
#include "core/storage/clock.hpp"
#include "core/subagent_attenuation/granted_scope.hpp"
#include "core/subagent_attenuation/invalidation.hpp"
#include "core/subagent_attenuation/run_handle.hpp"
#include "core/subagent_attenuation/run_handle_lookup.hpp"
#include "core/subagent_attenuation/sharded_map.hpp"

namespace hm::subagent {

enum class RunHandleRole : std::uint8_t {
    Spawned,
    // The ancestor walk stops here, and its holder may call without the
    // per-call scope check for as long as the handle was never narrowed.
    Root,
};

enum class RegisterRefusal : std::uint8_t {
    AlreadyLive,
    AlreadyInvalidated,  // ids are never reused
    // The parent run was invalidated: nothing may be spawned under it. The
    // new handle is recorded as invalidated with ParentHandleInvalidated.
    ParentInvalidated,
};

// Who held a handle when it was invalidated.
struct HandleOwner {
    Uuid tenant_id;
    Uuid agent_id;
    friend bool operator==(const HandleOwner&, const HandleOwner&) = default;
};

class RunHandleRegistry {
public:
    explicit RunHandleRegistry(storage::Clock clock = storage::system_clock()) : clock_(std::move(clock)) {}
    RunHandleRegistry(const RunHandleRegistry&) = delete;
    RunHandleRegistry& operator=(const RunHandleRegistry&) = delete;

    // ---- Filling the registry (the spawn path and whoever assembles it) ----

    // Makes a spawned run's handle live; its agent then counts as a
    // registered sub-agent for good.
    std::expected<void, RegisterRefusal> register_handle(RunHandle handle,
                                                         RunHandleRole role = RunHandleRole::Spawned);
    // Lookups of this id answer Unavailable from now on.
    void mark_unavailable(const Uuid& run_handle_id) { unavailable_ids_.insert_if_absent(run_handle_id, {}); }
    // The agent counts as a registered sub-agent without holding a handle here.
    void add_known_subagent(const Uuid& agent_id) { known_subagents_.insert_if_absent(agent_id, {}); }
    // When set, an id the registry does not know is Unavailable, not NotFound:
    // the registry knows it may be missing handles.
    void set_incomplete(bool incomplete) noexcept { incomplete_.store(incomplete); }
    // Starts false: a registry says it is ready once it can be trusted.
    void set_ready(bool ready) noexcept { ready_.store(ready); }
    [[nodiscard]] bool ready() const noexcept { return ready_.load(); }

    // ---- Reading ----

    // First match wins: Invalidated, then Unavailable (marked), then Live,
    // then Unavailable (incomplete registry) or NotFound. The maps are read
    // live first (see above), so an id being invalidated is never NotFound.
    [[nodiscard]] RunHandleLookup lookup_handle(const Uuid& run_handle_id) const;
    // The answer the authorization road acts on: an id known before the call
    // never answers NotFound. lookup_handle keeps that promise itself (it
    // reads live before the record, and a known id never leaves both), so
    // this is the same lookup, without probes of its own beforehand.
    [[nodiscard]] RunHandleLookup resolve_run_handle(const Uuid& run_handle_id) const {
        return lookup_handle(run_handle_id);
    }
    [[nodiscard]] bool is_root_handle(const Uuid& run_handle_id) const { return root_handles_.contains(run_handle_id); }
    [[nodiscard]] bool has_narrowed_scope(const Uuid& run_handle_id) const {
        return narrowed_scopes_.contains(run_handle_id);
    }
    // The scope last set by narrowing, whether or not the handle was live then.
    [[nodiscard]] std::optional<GrantedScope> narrowed_scope(const Uuid& run_handle_id) const {
        return narrowed_scopes_.get(run_handle_id);
    }
    [[nodiscard]] bool is_registered_subagent(const Uuid& agent_id) const;
    [[nodiscard]] bool is_live(const Uuid& run_handle_id) const { return live_.contains(run_handle_id); }
    [[nodiscard]] bool is_invalidated(const Uuid& run_handle_id) const {
        return invalidated_.contains(run_handle_id);
    }
    // Recorded when a live handle with a readable tenant is invalidated.
    [[nodiscard]] std::optional<HandleOwner> invalidated_owner(const Uuid& run_handle_id) const {
        return invalidated_owners_.get(run_handle_id);
    }

    // ---- Invalidating ----

    // Records the reason with the current time unless the id has a record
    // already (the first stays), then takes the handle out of the live map:
    // in that order, so that readers, which probe live first, never find the
    // id in neither. Works for ids that were never live too.
    void invalidate_handle(const Uuid& run_handle_id, InvalidationReason reason);

    // ---- The run tree, for narrowing and severing ----

    // Every handle ever registered under this parent, live or not, in
    // registration order. A handle that names itself as parent is nobody's child.
    [[nodiscard]] std::vector<Uuid> children_of(const Uuid& parent_handle_id) const {
        return children_.get(parent_handle_id).value_or(std::vector<Uuid>{});
    }
    // A copy of a live handle's scope.
    [[nodiscard]] std::optional<GrantedScope> live_scope(const Uuid& run_handle_id) const {
        return live_.visit(run_handle_id, [](const RunHandle& handle) { return handle.granted_scope; });
    }
    // Replaces a live handle's scope with narrow(current scope), under the
    // shard's write lock, and returns the scope written; nothing when not live.
    template <typename Narrow>
    std::optional<GrantedScope> rewrite_live_scope(const Uuid& run_handle_id, Narrow&& narrow) {
        return live_.modify(run_handle_id, [&](RunHandle& handle) {
            handle.granted_scope = std::forward<Narrow>(narrow)(std::as_const(handle.granted_scope));
            return handle.granted_scope;
        });
    }
    void record_narrowed_scope(const Uuid& run_handle_id, GrantedScope scope) {
        narrowed_scopes_.insert_or_assign(run_handle_id, std::move(scope));
    }
    [[nodiscard]] std::optional<SeverRecord> sever_record(const Uuid& root_handle_id) const {
        return invalidation_log_.get(root_handle_id);
    }
    void record_sever(const Uuid& root_handle_id, SeverRecord record) {
        invalidation_log_.insert_or_assign(root_handle_id, std::move(record));
    }
    // Logs `record` unless the root has a log entry; that entry when it has.
    [[nodiscard]] std::optional<SeverRecord> claim_sever(const Uuid& root_handle_id, SeverRecord record) {
        return invalidation_log_.insert_or_get(root_handle_id, std::move(record));
    }

private:
    storage::Clock clock_;
    ShardedMap<Uuid, RunHandle> live_;
    // Agent -> every handle ever issued to it; entries are never removed, so
    // an agent whose runs all ended still has to present a handle.
    ShardedMap<Uuid, std::unordered_set<Uuid>> subagent_handles_;
    ShardedMap<Uuid, InvalidationRecord> invalidated_;
    ShardedMap<Uuid, HandleOwner> invalidated_owners_;
    ShardedMap<Uuid, GrantedScope> narrowed_scopes_;
    ShardedSet<Uuid> root_handles_;
    ShardedMap<Uuid, SeverRecord> invalidation_log_;  // by sever root
    ShardedSet<Uuid> unavailable_ids_;
    ShardedSet<Uuid> known_subagents_;
    // Parent -> children. Kept for invalidated handles too, so walks down the
    // tree pass through a dead run to the live runs below it, and so a walk
    // costs the size of the subtree rather than a pass over every live handle.
    ShardedMap<Uuid, std::vector<Uuid>> children_;
    std::atomic<bool> incomplete_{false};
    std::atomic<bool> ready_{false};
};

}  // namespace hm::subagent
