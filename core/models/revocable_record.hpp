// A record saved whole by its owner and revoked later, with an optional expiry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/datetime.hpp"

namespace hm {

struct RevocableRecord {
    std::string id;
    std::string group_key;
    std::string match_key;
    std::string issuer;
    std::string audience;
    std::vector<std::string> scopes;
    std::vector<std::string> resources;
    std::optional<std::string> revoke_reason;
    std::string purpose;
    std::optional<std::string> note;
    Instant issued_at;
    Instant not_before;
    std::optional<Instant> expires_at;  // absent: never expires
    std::optional<Instant> last_used_at;
    std::optional<Instant> revoked_at;
    bool revoked = false;

    // Not revoked and, when it expires, not yet past `now` (the expiry instant
    // itself still counts as active).
    [[nodiscard]] bool is_active_at(Instant now) const noexcept {
        return !revoked && (!expires_at || now <= *expires_at);
    }

    friend bool operator==(const RevocableRecord&, const RevocableRecord&) = default;
};

}  // namespace hm
