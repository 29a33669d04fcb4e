// How the road recognises agent and user principals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hm::authz {

// The id of a well-formed agent reference Agent::"id": non-empty, without
// control characters, double quotes or backslashes. A view into `principal`.
[[nodiscard]] std::optional<std::string_view> agent_uid_checked(std::string_view principal) noexcept;

// An agent reference, the type Agent written with an unquoted id or with
// white space around the type, or a bare id without "::".
[[nodiscard]] bool is_agent_principal(std::string_view principal) noexcept;

// The id between the quotes of Agent::"...", unchecked and possibly empty.
// A view into `principal`.
[[nodiscard]] std::optional<std::string_view> parse_agent_principal(std::string_view principal) noexcept;

// The id between the quotes of User::"...", unchecked and possibly empty.
[[nodiscard]] std::optional<std::string_view> parse_user_principal(std::string_view principal) noexcept;

// The agent id decision events carry: the id of an agent reference; for any
// other quoted reference its type in ASCII lower case, ":" and the id
// (User::"alice" gives user:alice); otherwise "principal:" and the text.
[[nodiscard]] std::string principal_agent_id(std::string_view principal);

}  // namespace hm::authz
