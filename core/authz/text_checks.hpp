// Refusals of text that is not UTF-8. What a C++ caller hands the engine is
// copied into answers, events and stored records, which must stay valid JSON;
// text that came through the JSON reader has passed the same test already.
#pragma once

#include <string_view>

#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"
#include "core/models/policy.hpp"

namespace hm::authz {

// Whether every string and every object key inside `value` is valid UTF-8.
// A written value is judged by the text it writes.
[[nodiscard]] bool holds_only_utf8(const json::Value& value);
// A text goes to base::is_valid_utf8: it is never copied into a Value to be
// checked.
bool holds_only_utf8(std::string_view text) = delete;

// Every text of the request, the free-form members' keys and strings
// included; the first that is not valid UTF-8 is refused as an invalid
// request naming its field. The enforcement point is not looked at: any
// given one is refused.
[[nodiscard]] Result<void> check_request_texts(const AuthorizationRequest& request);

// The same for a policy's id, name, description and metadata. Its code is
// left to the Cedar parser, which refuses text that is not UTF-8 with the
// position of the first bad byte.
[[nodiscard]] Result<void> check_policy_texts(const Policy& policy);

}  // namespace hm::authz
