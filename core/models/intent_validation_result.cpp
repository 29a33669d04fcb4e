#include "core/models/intent_validation_result.hpp"

#include "core/models/json_forms.hpp"

namespace hm {

json::Value IntentValidationResult::to_json() const {
    json::Object out;
    out.reserve(8);
    out.append_unique("valid", valid);
    out.append_unique("action_aligned", action_aligned);
    out.append_unique("resource_aligned", resource_aligned);
    out.append_unique("capability_matched", capability_matched);
    out.append_unique("expired", expired);
    out.append_unique("requires_approval", requires_approval);
    out.append_unique("errors", string_array(errors));
    out.append_unique("warnings", string_array(warnings));
    return out;
}

}  // namespace hm
