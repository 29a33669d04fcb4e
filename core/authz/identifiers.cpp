/*
 * Supplies the request and execution ids a response uses, taking the request's own when it has one
 * and otherwise making a UUID-based one, and measures the time elapsed since a start point.
 */
#include "core/authz/identifiers.hpp"

#include "core/json/uuid.hpp"

namespace hm::authz {

namespace {

// `prefix` and a new version-4 UUID text.
Result<std::string> new_uuid_text(std::string_view prefix) {
    auto id = Uuid::new_v4();
    // A failed UUID generation becomes an Internal AuthzError that carries the generator's error.
    if (!id) return std::unexpected(AuthzError(ErrorKind::Internal, id.error()));
    return id->prefixed_text(prefix);
}

}  // namespace

Result<std::string> default_request_id() { return new_uuid_text({}); }

Result<std::string> response_request_id(const AuthorizationRequest& request) {
    if (request.request_id) return *request.request_id;
    return default_request_id();
}

Result<std::string> default_execution_id() { return new_uuid_text("exec_"); }

Result<std::string> request_execution_id(const AuthorizationRequest& request) {
    if (request.execution_id) return *request.execution_id;
    return default_execution_id();
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) noexcept {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() < 0) return 0;
    // duration_cast truncates toward zero, so 1.9 ms reads as 1.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace hm::authz
