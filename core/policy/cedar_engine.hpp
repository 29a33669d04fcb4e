// The policy layer's state: every loaded policy as its record, its analysis
// and its Cedar form, the built-in schema, and the evaluation over them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cedar/policy_set.hpp"
#include "cedar/schema.hpp"
#include "core/json/value.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/locked.hpp"
#include "core/models/policy.hpp"
#include "core/policy/policy_analysis.hpp"
#include "core/policy/policy_selection.hpp"

namespace hm::policy {

using PolicyMap = std::unordered_map<std::string, Policy>;

struct CedarDecision {
    std::string decision;                 // "Allow" or "Deny"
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
    // Takes a loaded policy out again, rebuilding the set from the others.
    [[nodiscard]] Result<void> remove_policy(std::string_view id);

    [[nodiscard]] std::vector<std::string> select_policies(std::string_view principal_id, std::string_view action_id,
                                                           std::string_view resource_id,
                                                           const json::Value& context) const;
    [[nodiscard]] ResolvedEntityTypes resolve_entity_types(EntityRefs refs, ResolvedEntityTypes proposed,
                                                           const std::vector<std::string>& selection) const;

    // Cedar's decision over `policy_set`, turned into a Deny when an Allow
    // comes with an evaluation error in a forbid or in a policy this engine
    // has no analysis of.
    [[nodiscard]] Result<CedarDecision> evaluate(const EvaluationRequest& request,
                                                 const cedar::PolicySet& policy_set) const;

    // The engine's maps, each behind its own read-write lock. When several
    // are held at once they are taken in the order policies, policy_set, analyses.
    [[nodiscard]] const Locked<PolicyMap>& policies() const noexcept { return policies_; }
    [[nodiscard]] const Locked<AnalysisMap>& analyses() const noexcept { return analyses_; }
    [[nodiscard]] const Locked<cedar::PolicySet>& policy_set() const noexcept { return policy_set_; }
    [[nodiscard]] const cedar::Schema& schema() const noexcept { return *schema_; }

private:
    struct Token {};

public:
    CedarEngine(Token, std::shared_ptr<const cedar::Schema> schema) : schema_(std::move(schema)) {}

private:
    Locked<PolicyMap> policies_;
    Locked<AnalysisMap> analyses_;
    Locked<cedar::PolicySet> policy_set_;
    std::shared_ptr<const cedar::Schema> schema_;
};

}  // namespace hm::policy
