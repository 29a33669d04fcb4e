/*
 * Reads principal references written as Type::"id", extracts agent and user ids, decides whether a
 * principal is an agent, and maps any principal to an agent id string.
 */
#include "core/authz/principal.hpp"

#include <string>

#include "core/json/white_space.hpp"

namespace hm::authz {
namespace {

constexpr std::string_view kAgentPrefix = "Agent::\"";
constexpr std::string_view kUserPrefix = "User::\"";

// The text between `prefix` (ending in a double quote) and a closing double quote.
std::optional<std::string_view> quoted_id(std::string_view text, std::string_view prefix) noexcept {
    // The text must be longer than the prefix so that a closing quote can follow: User::"" yields
    // an empty id, and User::" yields nothing.
    if (text.size() <= prefix.size() || !text.starts_with(prefix) || text.back() != '"') return std::nullopt;
    return text.substr(prefix.size(), text.size() - prefix.size() - 1);
}

// U+0000..U+001F, U+007F..U+009F.
bool has_forbidden_character(std::string_view id) noexcept {
    for (std::size_t i = 0; i < id.size(); ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return true;
        // Besides quotes, backslashes, C0 controls and DEL, the C1 controls are refused; in UTF-8
        // these are 0xC2 followed by 0x80..0x9F.
        if (c == 0xC2 && i + 1 < id.size()) {
            const auto next = static_cast<unsigned char>(id[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string_view> agent_uid_checked(std::string_view principal) noexcept {
    // Ten is the shortest length holding the prefix, one id character and the closing quote.
    if (principal.size() < 10 || !principal.starts_with(kAgentPrefix) || principal.back() != '"') return std::nullopt;
    const std::string_view id = principal.substr(kAgentPrefix.size(), principal.size() - kAgentPrefix.size() - 1);
    if (id.empty() || has_forbidden_character(id)) return std::nullopt;
    return id;
}

bool is_agent_principal(std::string_view principal) noexcept {
    if (agent_uid_checked(principal)) return true;
    const std::size_t sep = principal.find("::");
    // A principal without a type counts as an agent, but an empty type before "::" does not.
    if (sep == std::string_view::npos) return true;
    if (sep == 0) return false;
    std::string type;
    // White space is dropped from the type, so Agent ::"x" still counts as an agent.
    for (std::string_view rest = principal.substr(0, sep); !rest.empty();) {
        if (const std::size_t n = white_space_length(rest, 0)) {
            rest.remove_prefix(n);
        } else {
            type.push_back(rest.front());
            rest.remove_prefix(1);
        }
    }
    return type == "Agent";
}

std::optional<std::string_view> parse_agent_principal(std::string_view principal) noexcept {
    return quoted_id(principal, kAgentPrefix);
}

std::optional<std::string_view> parse_user_principal(std::string_view principal) noexcept {
    return quoted_id(principal, kUserPrefix);
}

std::string principal_agent_id(std::string_view principal) {
    if (const auto id = parse_agent_principal(principal)) return std::string(*id);
    constexpr std::string_view kQuotedSeparator = "::\"";
    const std::size_t at = principal.find(kQuotedSeparator);
    // Without a quoted id, the whole text is kept behind "principal:", so bob gives principal:bob.
    if (at == std::string_view::npos) return "principal:" + std::string(principal);
    std::string_view type = principal.substr(0, at);
    // Only the last namespace segment names the type: App::User::"bob" gives user:bob.
    if (const std::size_t last = type.rfind("::"); last != std::string_view::npos) type.remove_prefix(last + 2);
    std::string_view id = principal.substr(at + kQuotedSeparator.size());
    while (id.ends_with('"')) id.remove_suffix(1);
    std::string out;
    out.reserve(type.size() + 1 + id.size());
    for (char c : type) out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    out.push_back(':');
    out.append(id);
    return out;
}

}  // namespace hm::authz
