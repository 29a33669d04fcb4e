#include "core/models/authorization.hpp"

#include "core/json/write.hpp"

namespace hm {
namespace {

// About the bytes of the details written by their sources: most of a large answer.
std::size_t written_detail_bytes(const json::Value& details) {
    std::size_t bytes = 0;
    if (const json::Object* object = details.if_object())
        for (const json::Member& member : *object)
            if (member.value.is_written()) bytes += member.value.as_written().source->size_hint();
    return bytes;
}

}  // namespace

std::string to_json_text(const AuthorizationResponse& response) {
    std::string out;
    out.reserve(1024 + written_detail_bytes(response.details));
    out.append("{\"decision\":");
    json::write_string(response.decision, out);
    out.append(",\"reason\":");
    json::write_string(response.reason, out);
    out.append(",\"request_id\":");
    json::write_string(response.request_id, out);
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
    if (response.intent_validation) {
        out.append(",\"intent_validation\":");
        json::write(response.intent_validation->to_json(), out);
    }
    if (response.execution_id) {
        out.append(",\"execution_id\":");
        json::write_string(*response.execution_id, out);
    }
    out.push_back('}');
    return out;
}

}  // namespace hm
