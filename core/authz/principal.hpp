// How the road recognises an agent principal.
#pragma once

#include <optional>
#include <string_view>

namespace hm::authz {

// The id of a well-formed agent reference Agent::"id": non-empty, without
// control characters, double quotes or backslashes. A view into `principal`.
[[nodiscard]] std::optional<std::string_view> agent_uid_checked(std::string_view principal) noexcept;

// An agent reference, the type Agent written with an unquoted id or with
// white space around the type, or a bare id without "::".
[[nodiscard]] bool is_agent_principal(std::string_view principal) noexcept;

}  // namespace hm::authz
