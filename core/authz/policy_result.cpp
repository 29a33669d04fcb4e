/*
 * Builds a policy's result from the snapshot or from a selection entry, and writes it as a JSON
 * object mostly by splicing fragments the policy wrote when it loaded. A result without fragments
 * writes its given id instead.
 */
#include "core/authz/policy_result.hpp"

#include <charconv>

#include "core/json/write.hpp"

namespace hm::authz {

PolicyResult PolicyResult::of(const policy::LoadedPolicy* policy, std::string_view id) {
    PolicyResult result;
    result.policy = policy;
    // A policy the snapshot lacks keeps its own copy of the id, since there are no fragments to
    // view it from.
    if (policy == nullptr) result.unknown_id = std::string(id);
    else result.fragments = policy->fragments.view();
    return result;
}

PolicyResult PolicyResult::of(const policy::SelectionEntry& selected) {
    PolicyResult result;
    result.policy = selected.policy;
    result.fragments = selected.fragments;
    return result;
}

void PolicyResult::write_json(std::string& out) const {
    using Part = policy::FragmentsView::Part;
    if (!fragments.empty()) {
        out.append(fragments.part(Part::Head));
    } else {
        out.append("{\"policy_id\":");
        json::write_string(unknown_id, out);
        out.append(",\"applicable\":");
    }
    out.append(applicable ? "true" : "false");
    out.append(",\"decision\":\"").append(decision_text(decision)).append("\",\"reason\":");
    json::write_string(reason, out);
    out.append(",\"evaluation_time_ms\":");
    char digits[24];
    // A 64-bit value needs at most 20 digits, so the 24-byte buffer always fits.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, evaluation_time_ms).ptr);
    if (!fragments.empty()) {
        if (carries_effect) out.append(fragments.part(Part::Effect));
        if (carries_obligations) out.append(fragments.part(Part::Obligations));
    }
    out.push_back('}');
}

}  // namespace hm::authz
