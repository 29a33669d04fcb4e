/*
 * Writes a validation result as compact JSON by hand, appending straight to the caller's buffer:
 * six boolean members through write_flag, then the error and warning lists through
 * write_string_array.
 */
#include "core/models/intent_validation_result.hpp"

#include "core/models/json_forms.hpp"

namespace hm {
namespace {

// The member text carries its own separator, key and colon, so each caller passes it whole.
void write_flag(std::string_view member, bool flag, std::string& out) {
    out.append(member);
    out.append(flag ? "true" : "false");
}

}  // namespace

void IntentValidationResult::write_json(std::string& out) const {
    write_flag("{\"valid\":", valid, out);
    write_flag(",\"action_aligned\":", action_aligned, out);
    write_flag(",\"resource_aligned\":", resource_aligned, out);
    write_flag(",\"capability_matched\":", capability_matched, out);
    write_flag(",\"expired\":", expired, out);
    write_flag(",\"requires_approval\":", requires_approval, out);
    out.append(",\"errors\":");
    write_string_array(errors, out);
    out.append(",\"warnings\":");
    write_string_array(warnings, out);
    out.push_back('}');
}

}  // namespace hm
