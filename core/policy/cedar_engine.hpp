// The policy layer's state: the snapshot of the loaded policies, published
// whole on every load and removal, the built-in schema, and the evaluation.
#pragma once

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
    // analysis succeeds and the policy set accepts it.
    [[nodiscard]] Result<void> add_policy(const Policy& policy);
    // Takes a loaded policy out again; nothing happens for an id not loaded.
    void remove_policy(std::string_view id);

    // The policies loaded now. Later loads and removals publish a new
    // snapshot and leave this one as it is.
    [[nodiscard]] std::shared_ptr<const PolicySnapshot> snapshot() const;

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
    // Publishes `next` in one step; the caller holds write_mutex_.
    void publish(PolicySnapshot next);

    std::shared_ptr<const cedar::Schema> schema_;
    // Writers take it for the whole of check, build and publish, so a
    // duplicate id is refused against the snapshot it would be added to.
    std::mutex write_mutex_;
    // Guards only the pointer: readers copy it and read without a lock.
    mutable std::mutex current_mutex_;
    std::shared_ptr<const PolicySnapshot> current_ = std::make_shared<const PolicySnapshot>();
};

}  // namespace hm::policy
