/*
 * Renders an AuthzError as text. A table holds one message template per ErrorKind, and render
 * picks the template by kind and fills its "{}" holes from the error's detail, printing numbers in
 * decimal and JSON errors through their own text. message() gives the same output as a new string.
 * The table's order must follow the enum; only its length is checked at compile time.
 */
#include "core/models/authz_error.hpp"

#include <iterator>
#include <type_traits>
#include <string_view>

namespace hm {
namespace {

// Indexed by ErrorKind, in declaration order.
constexpr std::string_view kMessages[] = {
    "Invalid request: {}",
    "Policy not found: {}",
    "Policy syntax error: {}",
    "Internal server error: {}",
    "Server error: {}",
    "JSON serialization error: {}",
    "Cedar policy evaluation error: {}",
    "Cedar entity creation error: {}",
    "AI service unavailable: {}",
    "AI request failed: {}",
    "AI rate limit exceeded",
    "Unauthorized: {}",
    "Forbidden: {}",
    "Token expired",
    "Invalid token: {}",
    "JWKS fetch failed: {}",
    "Entity not found: {}",
    "Entity already exists: {}",
    "Intent validation failed: {}",
    "Intent expired",
    "Intent requires human approval",
    "Intent category not allowed: {}",
    "Action does not align with intent: {}",
    "Resource does not align with intent: {}",
    "Missing justification for intent category: {}",
    "Delegation chain invalid: {}",
    "Delegation chain expired",
    "Delegation chain too deep: depth {} exceeds maximum {}",
    "Delegation scope exceeded: {}",
    "Delegation grant not found: {}",
    "Delegation grant expired",
    "Delegation grant already used",
    "Only users can create delegations",
    "IdP provider not found for issuer: {}",
    "Database error: {}",
    "Database connection failed: {}",
    "Database migration failed: {}",
    "Conflict: {}",
    "Configuration error: {}",
    "Invalid configuration: {}",
    "Configuration update requires restart",
    "Manifest expired",
    "Manifest not found: {}",
    "Agent trust revoked: {}",
    "Agent quarantined: {}",
    "Agent unverified: {}",
    "Capability not allowed: {}",
    "Pre-flight check failed: {}",
    "Escalation required: {}",
    "Session not found: {}",
    "Session expired",
    "Session terminated: {}",
    "Session budget exhausted: {} actions used of {} allowed",
    "Session plan deviation: {}",
    "Session token invalid: {}",
    "SPIFFE validation failed: {}",
    "SPIFFE trust domain mismatch: expected {}, got {}",
    "SPIFFE ID not mapped to agent: {}",
    "Ungoverned agentic request: {} ({})",
    "ingest batch too large: {} events (max {})",
    "empty ingest batch",
    "lineage event identity does not match the run credential",
    "failed to sign lineage event (per-tenant provenance signing unavailable)",
    "event class not permitted on the SDK emission path (/v1/events)",
    "containment state unavailable: {}",
    "run ended on this replica; replication to the other replicas failed",
    "too many run ends; retry later",
    "not authorized",
};
// NotAuthorized is the last enumerator, so this fails the build when a kind is added or removed
// without its message; the order of the entries is not checked.
static_assert(std::size(kMessages) == static_cast<std::size_t>(ErrorKind::NotAuthorized) + 1);

// Writes `message`, putting each part of `parts` in place of the next "{}".
template <typename... Parts>
void fill(std::string& out, std::string_view message, const Parts&... parts) {
    // Each part uses up the leftmost remaining "{}": the text before the hole and the part are
    // appended, and the message is cut just past the hole; a part with no hole left is dropped.
    auto put = [&](std::string_view part) {
        const std::size_t mark = message.find("{}");
        if (mark == std::string_view::npos) return;
        out.append(message.substr(0, mark));
        out.append(part);
        message.remove_prefix(mark + 2);
    };
    (put(parts), ...);
    // The rest after the last filled hole is appended as is, so a "{}" with no part for it stays
    // literal. Example: "Delegation chain too deep: depth {} exceeds maximum {}" with "7" and "5"
    // gives "...depth 7 exceeds maximum 5".
    out.append(message);
}

}  // namespace

void AuthzError::render(std::string& out) const {
    const std::string_view message = kMessages[static_cast<std::size_t>(kind_)];
    std::visit(
        [&](const auto& d) {
            using D = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<D, std::string>) {
                // One text fills the first hole; a template with no hole, such as "Token expired",
                // ignores it.
                fill(out, message, d);
            } else if constexpr (std::is_same_v<D, TwoTexts>) {
                fill(out, message, d.first, d.second);
            } else if constexpr (std::is_same_v<D, TwoU64> || std::is_same_v<D, TwoU32>) {
                // Both widths print in decimal, e.g. TwoU32{12, 10} gives "Session budget
                // exhausted: 12 actions used of 10 allowed".
                fill(out, message, std::to_string(d.first), std::to_string(d.second));
            } else if constexpr (std::is_same_v<D, json::Error>) {
                fill(out, message, d.to_string());
            } else if constexpr (std::is_same_v<D, std::monostate>) {
                // A text variant built without its text renders as if the text were empty.
                fill(out, message, std::string_view{});
            } else {
                // NotAuthorized: its kind is not shown.
                out.append(message);
            }
        },
        detail_);
}

// Renders into an empty string; a caller that already holds a buffer can append with render
// instead.
std::string AuthzError::message() const {
    std::string out;
    render(out);
    return out;
}

}  // namespace hm
