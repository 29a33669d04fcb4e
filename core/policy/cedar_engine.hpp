// The policy layer's state: the snapshot of the loaded policies, the policies
// loaded since it was published, the built-in schema, and the evaluation.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cedar/policy_set.hpp"
#include "cedar/schema.hpp"
#include "core/json/value.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/decision.hpp"
#include "core/models/policy.hpp"
#include "core/policy/loaded_ids.hpp"
#include "core/policy/policy_snapshot.hpp"

namespace hm::policy {

struct CedarDecision {
    Decision decision = Decision::Deny;
    std::vector<std::string> policy_ids;  // the policies behind it, in their text form
    friend bool operator==(const CedarDecision&, const CedarDecision&) = default;
};

// One evaluation's inputs: entity ids without their types, and the types.
struct EvaluationRequest {
    std::string_view principal_id, action_id, resource_id;
    std::string_view principal_type, action_type, resource_type;
    const json::Value& context;
    const json::Value& principal_attributes;
};

class CedarEngine {
public:
    // Converts the built-in schema; fails only when the Cedar layer refuses it.
    [[nodiscard]] static Result<std::shared_ptr<CedarEngine>> create();

    CedarEngine(const CedarEngine&) = delete;
    CedarEngine& operator=(const CedarEngine&) = delete;

    // Loads a policy whole: it parses as one static policy under its id, its
    // analysis succeeds and its id is not loaded yet. Then `commit` (when
    // given) runs, under the lock that orders loads and removals but not
    // requests; the policy is loaded only when it succeeds, and its failure
    // is returned. So no request ever sees a policy that `commit` refused, and
    // none waits for a commit. Nothing can fail after the commit succeeded.
    // As the commit runs under the load lock, it must not load or remove
    // policies on this engine, nor wait for a thread that does: either
    // deadlocks. Taking a snapshot is fine.
    // Running out of memory throws std::bad_alloc, leaving the policy unloaded.
    [[nodiscard]] Result<void> add_policy(const Policy& policy, const std::function<Result<void>()>& commit = {});
    // Takes a loaded policy out again; nothing happens for an id not loaded.
    // Publishes the loads before it first, and fails, removing nothing, only
    // when their merge finds a duplicate id, which the loaded ids rule out.
    // Running out of memory throws std::bad_alloc, removing nothing.
    [[nodiscard]] Result<void> remove_policy(std::string_view id);

    // The policies loaded now. Later loads and removals publish a new
    // snapshot and leave this one as it is. The first call after loads
    // publishes them, merged in one step; it waits for no load's commit.
    // The only error is a duplicate id in that merge, which the loaded ids
    // rule out; running out of memory throws std::bad_alloc and leaves the
    // loads queued for the next call.
    [[nodiscard]] Result<std::shared_ptr<const PolicySnapshot>> snapshot() const;

    // Cedar's decision over `policy_set`, turned into a Deny when an Allow
    // comes with an evaluation error in a forbid or in a policy `loaded` does
    // not hold.
    [[nodiscard]] Result<CedarDecision> evaluate(const PolicySnapshot& loaded, const EvaluationRequest& request,
                                                 const cedar::PolicySet& policy_set) const;

    [[nodiscard]] const cedar::Schema& schema() const noexcept { return *schema_; }

private:
    struct Token {};

public:
    CedarEngine(Token, std::shared_ptr<const cedar::Schema> schema) : schema_(std::move(schema)) {}

private:
    // The snapshot last published.
    [[nodiscard]] std::shared_ptr<const PolicySnapshot> published() const;
    // Makes `next` the published snapshot; callers build it first, so
    // nothing that can fail comes after a change.
    void publish(std::shared_ptr<const PolicySnapshot> next) const;
    // Publishes the pending policies merged into the current snapshot; the
    // caller holds publish_mutex_. On failure they stay pending and the
    // published snapshot is unchanged.
    [[nodiscard]] Result<void> publish_pending() const;

    std::shared_ptr<const cedar::Schema> schema_;
    // Orders loads and removals: the id check, the caller's commit and ids_.
    // Requests never take it, so none waits for a store write.
    std::mutex load_mutex_;
    // Guards pending_ and publishing: held to queue a load, and by whoever
    // next asks for a snapshot to publish the queue. So loading n policies
    // one by one costs O(n), and a request after a load pays one merge of
    // O(n) but never another thread's commit.
    mutable std::mutex publish_mutex_;
    // Loaded since the last publish, in load order. Only loads add to it, so
    // room reserved before a commit is still there after it.
    mutable std::vector<std::shared_ptr<const LoadedPolicy>> pending_;
    // Every loaded id, published or pending: views of the ids of the policies
    // that pending_ and current_ hold. Guarded by load_mutex_.
    LoadedIds ids_;
    // Set when pending_ holds policies; cleared once they are published.
    mutable std::atomic<bool> stale_ = false;
    // Guards only the pointer: readers copy it and read without a lock.
    mutable std::mutex current_mutex_;
    mutable std::shared_ptr<const PolicySnapshot> current_ = std::make_shared<const PolicySnapshot>();
};

}  // namespace hm::policy
