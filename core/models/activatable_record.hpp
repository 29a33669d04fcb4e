// A record saved whole by its owner, found by a lookup key, and deactivated
// by revocation, with an optional expiry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/datetime.hpp"

namespace hm {

struct ActivatableRecord {
    std::string id;
    std::string lookup_key;
    std::string match_key;
    std::string name;
    std::string owner;
    std::string issuer;
    std::vector<std::string> scopes;
    std::vector<std::string> resources;
    std::string purpose;
    std::optional<std::string> description;
    std::optional<std::string> note;
    std::optional<std::string> revoke_reason;
    Instant created_at;
    std::optional<Instant> expires_at;  // absent: never expires
    std::optional<Instant> last_used_at;
    std::optional<Instant> revoked_at;
    bool active = true;

    // Active and, when it expires, not yet past `now` (the expiry instant
    // itself still counts as active).
    [[nodiscard]] bool is_active_at(Instant now) const noexcept {
        return active && (!expires_at || now <= *expires_at);
    }

    friend bool operator==(const ActivatableRecord&, const ActivatableRecord&) = default;
};

}  // namespace hm
