/*
 * Builds a response's JSON text by appending each member directly into one reserved string, with
 * the details and the intent validation written by their own writers rather than through an
 * intermediate value.
 */
#include "core/models/authorization.hpp"

#include "core/json/write.hpp"

namespace hm {

std::string to_json_text(const AuthorizationResponse& response) {
    std::string out;
    // The details are most of the text; the rest is short, or a few warnings.
    out.reserve(512 + response.reason.size() + json::size_hint(response.details));
    out.append("{\"decision\":");
    json::write_string(response.decision, out);
    out.append(",\"reason\":");
    json::write_string(response.reason, out);
    out.append(",\"request_id\":");
    json::write_string(response.request_id, out);
    // The quotes around the timestamp are appended here because write_rfc3339_z writes only the
    // bare date-time text.
    out.append(",\"timestamp\":\"");
    json::write_rfc3339_z(response.timestamp, out);
    out.append("\",\"details\":");
    json::write(response.details, out);
    out.append(",\"error\":");
    if (response.error) {
        json::write_string(*response.error, out);
    } else {
        out.append("null");
    }
    // An absent optional member is skipped together with its leading comma, so the object stays
    // well formed whichever members are present.
    if (response.intent_validation) {
        out.append(",\"intent_validation\":");
        response.intent_validation->write_json(out);
    }
    if (response.execution_id) {
        out.append(",\"execution_id\":");
        json::write_string(*response.execution_id, out);
    }
    out.push_back('}');
    return out;
}

}  // namespace hm
