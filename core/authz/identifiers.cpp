#include "core/authz/identifiers.hpp"

#include "core/json/uuid.hpp"

namespace hm::authz {

Result<std::string> default_request_id() {
    auto id = Uuid::new_v4();
    if (!id) return std::unexpected(AuthzError(ErrorKind::Internal, id.error()));
    return id->to_string();
}

Result<std::string> response_request_id(const AuthorizationRequest& request) {
    if (request.request_id) return *request.request_id;
    return default_request_id();
}

Result<std::string> default_execution_id() {
    auto id = default_request_id();
    if (!id) return id;
    return "exec_" + *id;
}

Result<std::string> request_execution_id(const AuthorizationRequest& request) {
    if (request.execution_id) return *request.execution_id;
    return default_execution_id();
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) noexcept {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() < 0) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace hm::authz
