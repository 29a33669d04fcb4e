// Identifiers the road makes up when a request brings none.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"

namespace hm::authz {

// A new version-4 UUID text; the road's default request id. Fails (with an
// Internal error) only when the system cannot supply random bytes.
[[nodiscard]] Result<std::string> default_request_id();
// The request's own request_id, else a fresh default one.
[[nodiscard]] Result<std::string> response_request_id(const AuthorizationRequest& request);
// "exec_" followed by a new version-4 UUID text.
[[nodiscard]] Result<std::string> default_execution_id();
// The request's execution_id, or a new default one.
[[nodiscard]] Result<std::string> request_execution_id(const AuthorizationRequest& request);

// Whole milliseconds since `start` on the monotonic clock; 0 if the clock went back.
[[nodiscard]] std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) noexcept;

}  // namespace hm::authz
