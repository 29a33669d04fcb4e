// Recording approval requests and spending approved ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/authz/approval_request.hpp"
#include "core/json/value.hpp"
#include "core/models/authz_error.hpp"

namespace hm::authz {

// SHA-256, as 64 lower-case hex digits, over the five texts each framed by
// its byte length (unsigned 64-bit, little-endian); an absent text is length
// 0. The framing keeps ("ab","c") and ("a","bc") apart.
[[nodiscard]] Result<std::string> fingerprint_sha256(std::string_view principal, std::string_view action,
                                                     std::string_view resource,
                                                     std::optional<std::string_view> intent_text,
                                                     std::optional<std::string_view> tenant_text);

// What a new approval request is made of.
struct ApprovalDraft {
    std::string_view principal;
    std::string_view action;
    std::string_view resource;
    std::string_view reason;
    std::string_view fingerprint;
    const std::optional<std::string>& execution_id;
    const std::optional<std::string>& session_id;
    json::Value intent;
};

// Records a pending, unconsumed request under a new "appr_" id and returns
// the id. Fails only when no random id can be made.
[[nodiscard]] Result<std::string> create_approval_request(ApprovalRequests& requests, ApprovalDraft draft);

// Spends the approval named by `token` when it is approved, not yet consumed
// and made for this very fingerprint. True when it was spent now.
[[nodiscard]] bool consume_approval(ApprovalRequests& requests, std::string_view token, std::string_view fingerprint);

// Removes every text that speaks of a required human approval, keeping the
// order of the rest.
void drop_approval_reasons(std::vector<std::string>& errors);

}  // namespace hm::authz
