/*
 * Runs Cedar over the request's snapshot and turns its answer into one result per policy, then
 * adjusts the decision for intent and merges obligations for the response. evaluate_policies
 * splits the three references, pre-selects candidate policies, resolves entity types among them
 * and asks Cedar. Each selected policy gets a result stamped with Cedar's decision, and
 * determining policies the selection missed are appended after them. response_obligations works on
 * those results and clears carries_obligations on each one for any decision other than Allow.
 */
#include "core/authz/policy_evaluation.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/distinct_texts.hpp"
#include "core/authz/determining_ids.hpp"
#include "core/authz/identifiers.hpp"
#include "core/policy/entity_refs.hpp"
#include "core/policy/policy_selection.hpp"

namespace hm::authz {
namespace {

constexpr std::string_view kEvaluated = "Policy evaluated";
constexpr std::string_view kOutsideSelection = "Policy evaluated (matched outside the selection pre-filter)";

// Separators go only between texts: {"a","b"} gives "a, b", and an empty list gives an empty
// string.
std::string join_reasons(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& text : texts) {
        if (!out.empty()) out.append(", ");
        out.append(text);
    }
    return out;
}

// Redact names in the order met, each once, as views of the policies' own
// names (which outlive the merge); a merge of many stays linear.
using RedactNames = base::DistinctTexts<16>;

// Out of line: most results carry no obligations, and the loop over them
// stays small.
[[gnu::noinline]] void merge_obligations(policy::Obligations& merged, RedactNames& redact,
                                         const policy::Obligations& from) {
    for (const std::string& name : from.redact) redact.add(name);
    // The smallest limit seen wins: limits 50 then 20 merge to 20, and the first limit met is
    // taken as it is.
    if (from.max_items) merged.max_items = merged.max_items ? std::min(*merged.max_items, *from.max_items) : *from.max_items;
    // ANDed, so a single result with false turns value logging off for the whole response.
    if (from.log_values)
        merged.log_values = merged.log_values ? (*merged.log_values && *from.log_values) : *from.log_values;
}

}  // namespace

Result<PolicyEvaluation> evaluate_policies(const policy::CedarEngine& cedar, const policy::PolicySnapshot& loaded,
                                          const EvaluationInput& input) {
    const AuthorizationRequest& request = input.request;
    const policy::SplitRef principal = policy::split_entity_ref(request.principal, "User");
    const policy::SplitRef action = policy::split_entity_ref(request.action, "Action");
    const policy::SplitRef resource = policy::split_entity_ref(request.resource, "Resource");
    const policy::EntityRefs refs{request.principal, request.action, request.resource};
    const auto evaluation_start = std::chrono::steady_clock::now();

    // Cedar is asked under the types the id selection resolves; the results
    // list the selection by the references as written.
    const auto [candidates, selection] =
        policy::select_policies(loaded, {principal.id, action.id, resource.id}, refs, input.context);
    PolicyEvaluation out;
    std::vector<std::string> determining;
    // With no policies loaded, Cedar is not asked: the decision is Deny and no policy is
    // determining.
    if (loaded.empty()) {
        out.cedar_decision = Decision::Deny;
    } else {
        const policy::ResolvedEntityTypes types =
            policy::resolve_entity_types(refs, {principal.type, action.type, resource.type}, candidates);
        const policy::EvaluationRequest cedar_request{
            principal.id,      action.id,           resource.id,   types.principal_type,
            types.action_type, types.resource_type, input.context, input.principal_attributes};
        auto decision = cedar.evaluate(loaded, cedar_request, loaded.policy_set());
        // A Cedar failure ends the step with its error, and no results are built.
        if (!decision) return std::unexpected(std::move(decision.error()));
        out.cedar_decision = decision->decision;
        determining = std::move(decision->policy_ids);
    }
    // Measured from before the selection, so this time covers selection, type resolution and the
    // Cedar call.
    const std::uint64_t cedar_ms = elapsed_ms(evaluation_start);

    const bool allowed = out.cedar_decision == Decision::Allow;
    // Each selected result gets an even share, rounded down: 10 ms over 3 policies gives 3 ms
    // each. An empty selection skips the division by zero.
    const std::uint64_t share = selection.empty() ? 0 : cedar_ms / selection.size();
    // One probe per policy, however many policies decided.
    DeterminingIds listed(determining);
    out.results.reserve(selection.size() + determining.size());
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < selection.size(); ++i) {
        // Fetches the fragments of the entry eight places ahead, so later iterations wait on
        // memory less often.
        if (i + kAhead < selection.size()) selection[i + kAhead]->fragments.prefetch();
        const policy::SelectionEntry* selected = selection[i];
        PolicyResult& result = out.results.emplace_back(PolicyResult::of(*selected));
        result.decision = out.cedar_decision;
        result.reason = kEvaluated;
        result.evaluation_time_ms = share;
        result.applicable = listed.mark_listed(selected->id_hash, [&] { return result.policy_id(); });
        // Obligations go only with policies that decided an Allow, so a Deny leaves every result
        // without them.
        result.carries_obligations = result.applicable && allowed;
    }
    // Cedar's answer, not the pre-selection, says which policies decided: one
    // the pre-selection missed is listed all the same, so that a forbid it
    // missed still shows and still blocks a downgrade.
    for (std::size_t i = 0; i < determining.size(); ++i) {
        if (!listed.list_once(i)) continue;
        const std::string& id = determining[i];
        // A determining id the snapshot cannot find gets a result with a null policy, named by the
        // id itself.
        PolicyResult& result = out.results.emplace_back(PolicyResult::of(loaded.find(id), id));
        result.decision = out.cedar_decision;
        result.reason = kOutsideSelection;
        result.applicable = true;
        // Cedar named it as determining, so it is applicable outright; obligations follow an Allow
        // as in the first loop.
        result.carries_obligations = allowed;
    }
    // Fixes the evaluated prefix before enforcement appends any further results.
    out.evaluated_count = out.results.size();
    // The total runs from the request's start, not from this step's start, unlike the per-policy
    // shares.
    out.evaluation_time_ms = elapsed_ms(input.request_start);
    return out;
}

// No validation, a valid one, or an invalid one with no errors all give no failure. Only an
// invalid result that names errors denies.
std::optional<std::string> intent_failure(const std::optional<IntentValidationResult>& validation) {
    if (!validation || validation->valid || validation->errors.empty()) return std::nullopt;
    return join_reasons(validation->errors);
}

DecisionAndReason decide_after_intent(Decision cedar_decision,
                                      const std::optional<IntentValidationResult>& validation) {
    if (!validation) return {cedar_decision, "Policy evaluation completed"};
    if (auto failure = intent_failure(validation)) return {Decision::Deny, "Intent validation failed: " + *failure};
    // A misaligned action only warns: the Allow stands with a different reason, and a Deny keeps
    // the plain reason.
    if (cedar_decision == Decision::Allow && !validation->action_aligned)
        return {Decision::Allow, "Policy evaluation completed (intent alignment warning)"};
    return {cedar_decision, "Policy evaluation completed"};
}

std::optional<policy::Obligations> response_obligations(Decision decision,
                                                        std::vector<PolicyResult>& results) {
    // Clearing the flag means no result writes its obligations into the JSON for a Deny.
    if (decision != Decision::Allow) {
        for (PolicyResult& result : results) result.carries_obligations = false;
        return std::nullopt;
    }
    policy::Obligations merged;
    RedactNames redact;
    for (const PolicyResult& result : results)
        if (const policy::Obligations* from = result.obligations()) merge_obligations(merged, redact, *from);
    // Redact names were kept as views during the merge and are copied out only now.
    merged.redact = redact.copies();
    // With all three empty there is nothing to enforce; extra obligations alone do not count.
    if (merged.redact.empty() && !merged.max_items && !merged.log_values) return std::nullopt;
    return merged;
}

}  // namespace hm::authz
