/*
 * Builds the attenuate_scope answer as JSON. An allowed outcome becomes a granted scope object
 * from granted_scope_to_json. A violation becomes a Deny object with its reason and dimension
 * names. write_attenuate_answer turns either one into text.
 */
#include "core/subagent_attenuation/scope_json_write.hpp"

#include "core/json/datetime.hpp"
#include "core/json/write.hpp"

namespace hm::subagent {
namespace {

// Copies each string into a JSON array in order; an empty list gives [].
json::Value string_list(const std::vector<std::string>& texts) {
    json::Array array;
    array.reserve(texts.size());
    for (const std::string& text : texts) array.emplace_back(text);
    return array;
}

}  // namespace

json::Value granted_scope_to_json(const GrantedScope& scope) {
    json::Object object;
    // At most eight members. The two optional ones may be skipped, so fewer may be appended.
    object.reserve(8);
    object.append_unique("allowed_tools", string_list(scope.allowed_tools));
    object.append_unique("allowed_resources", resource_matchers_to_json(scope.allowed_resources));
    object.append_unique("allowed_intents", string_list(scope.allowed_intents));
    object.append_unique("max_depth", scope.max_depth);
    object.append_unique("time_budget_seconds", scope.time_budget_seconds);
    // Absent optionals are left out rather than written as null; the reader accepts either a
    // missing member or null.
    if (scope.deadline) object.append_unique("deadline", json::to_rfc3339_z(*scope.deadline));
    if (scope.parent_run_handle_id) object.append_unique("parent_run_handle_id", *scope.parent_run_handle_id);
    object.append_unique("depth", scope.depth);
    return object;
}

json::Value attenuate_answer_to_json(const SubsetOutcome& outcome) {
    json::Object answer;
    if (outcome) {
        answer.append_unique("decision", "Allow");
        answer.append_unique("granted_scope", granted_scope_to_json(*outcome));
        return answer;
    }
    // Dimension names keep the violation's order, one per failed check; the reason code is not
    // written.
    const ScopeViolation& violation = outcome.error();
    json::Array dimensions;
    dimensions.reserve(violation.violations().size());
    for (const ScopeDimension d : violation.violations()) dimensions.emplace_back(dimension_name(d));
    answer.append_unique("decision", "Deny");
    answer.append_unique("reason", violation.reason());
    answer.append_unique("violations", std::move(dimensions));
    return answer;
}

std::string write_attenuate_answer(const SubsetOutcome& outcome) {
    return json::to_string(attenuate_answer_to_json(outcome));
}

}  // namespace hm::subagent
