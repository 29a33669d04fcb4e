/*
 * Checks a request before anything else runs. check_request applies its checks in a fixed order
 * and returns the first error. Its last step is refuse_caller_enforcement_point, which can also be
 * called on its own.
 */
#include "core/authz/request_checks.hpp"

#include "core/authz/metrics.hpp"
#include "core/authz/text_checks.hpp"

namespace hm::authz {
namespace {

AuthzError invalid(const char* detail) { return AuthzError(ErrorKind::InvalidRequest, detail); }

}  // namespace

Result<void> refuse_caller_enforcement_point(const AuthorizationRequest& request) {
    const json::Object* context = request.context.if_object();
    std::string_view field;
    // Presence of the body field decides, not its value; when both the body and the context set
    // it, the refusal is counted under "body".
    if (request.enforcement_point) {
        field = "body";
    } else if (context != nullptr && context->contains("enforcement_point")) {
        field = "context";
    } else {
        return {};
    }
    // The counter moves only on a refusal, labelled by where the field was found.
    metrics::increment_counter("hm_vesk_enforcement_point_refused_total", {"field", field});
    return std::unexpected(AuthzError(ErrorKind::Forbidden, "enforcement_point_not_caller_settable"));
}

Result<void> check_request(const AuthorizationRequest& request) {
    if (request.principal.empty()) return std::unexpected(invalid("Principal cannot be empty"));
    if (request.action.empty()) return std::unexpected(invalid("Action cannot be empty"));
    if (request.resource.empty()) return std::unexpected(invalid("Resource cannot be empty"));
    // An error from check_request_texts is passed up unchanged.
    if (auto texts = check_request_texts(request); !texts) return texts;
    if (const json::Object* context = request.context.if_object()) {
        // A delegation_chain member holding JSON null is tolerated; any other value, even an empty
        // array, is refused.
        if (const json::Value* chain = context->find("delegation_chain"); chain != nullptr && !chain->is_null())
            return std::unexpected(
                invalid("context.delegation_chain is not accepted: delegation is derived by the server"));
    }
    // The enforcement-point refusal applies only after every other check has passed.
    return refuse_caller_enforcement_point(request);
}

}  // namespace hm::authz
