#include "core/authz/text_checks.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.hpp"

namespace hm::authz {
namespace {

// Runs on every request, over texts that are nearly always short and ASCII:
// those are settled inline, and only a text with a byte above 0x7F goes to
// the full validator. These helpers are inlined into each use: a call costs
// about as much as the test.
[[gnu::always_inline]] inline bool valid(std::string_view text) noexcept {
    return base::is_ascii(text) || base::is_valid_utf8(text);
}

[[gnu::always_inline]] inline bool valid_if_set(const std::optional<std::string>& text) noexcept {
    return !text || valid(*text);
}

[[gnu::always_inline]] inline bool all_valid(const std::vector<std::string>& texts) noexcept {
    return std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return valid(text); });
}

// A member or an item: a string is checked where it stands, only a
// container costs a call.
[[gnu::always_inline]] inline bool valid_item(const json::Value& value) {
    if (const std::string* text = value.if_string()) return valid(*text);
    return !(value.is_object() || value.is_array() || value.is_written()) || holds_only_utf8(value);
}

// The field names follow the request's JSON members.
const char* first_invalid_text(const IntentDeclaration& intent) {
    if (!valid(intent.objective)) return "intent.objective";
    if (!valid(intent.category.custom_text())) return "intent.category";
    if (!valid_if_set(intent.justification)) return "intent.justification";
    if (!valid_if_set(intent.parent_intent_id)) return "intent.parent_intent_id";
    if (!valid_if_set(intent.goal_id)) return "intent.goal_id";
    if (!valid_if_set(intent.risk_acknowledgment)) return "intent.risk_acknowledgment";
    if (!all_valid(intent.expected_actions)) return "intent.expected_actions";
    if (!all_valid(intent.expected_resources)) return "intent.expected_resources";
    if (!valid_if_set(intent.approved_by)) return "intent.approved_by";
    if (!valid_if_set(intent.approval_token)) return "intent.approval_token";
    if (!holds_only_utf8(intent.metadata)) return "intent.metadata";
    return nullptr;
}

const char* first_invalid_text(const CallerClaims& claims) {
    if (claims.subject && (!valid_if_set(claims.subject->issuer) || !valid(claims.subject->subject)))
        return "caller_claims.subject";
    if (!all_valid(claims.groups)) return "caller_claims.groups";
    if (!all_valid(claims.entitlements)) return "caller_claims.entitlements";
    if (!valid_if_set(claims.session_ref)) return "caller_claims.session_ref";
    if (claims.extra && !holds_only_utf8(*claims.extra)) return "caller_claims.extra";
    return nullptr;
}

const char* first_invalid_text(const AuthorizationRequest& request) {
    // Capitalised like the other refusals of these three.
    if (!valid(request.principal)) return "Principal";
    if (!valid(request.action)) return "Action";
    if (!valid(request.resource)) return "Resource";
    if (!holds_only_utf8(request.context)) return "context";
    if (!valid_if_set(request.request_id)) return "request_id";
    if (!valid_if_set(request.execution_id)) return "execution_id";
    if (!valid_if_set(request.parent_execution_id)) return "parent_execution_id";
    if (!valid_if_set(request.session_id)) return "session_id";
    if (request.intent)
        if (const char* field = first_invalid_text(*request.intent)) return field;
    // The server-side fields: set by a host, so never read from JSON text.
    if (request.caller_claims)
        if (const char* field = first_invalid_text(*request.caller_claims)) return field;
    if (!valid_if_set(request.tenant_id)) return "tenant_id";
    if (!valid_if_set(request.server_note)) return "server_note";
    return nullptr;
}

const char* first_invalid_text(const Policy& policy) {
    if (!valid(policy.id)) return "Policy id";
    if (!valid(policy.name)) return "Policy name";
    if (!valid_if_set(policy.description)) return "Policy description";
    if (!holds_only_utf8(policy.metadata)) return "Policy metadata";
    return nullptr;
}

Result<void> refuse(const char* field) {
    if (field == nullptr) return {};
    return std::unexpected(AuthzError(ErrorKind::InvalidRequest, std::string(field) + " is not valid UTF-8"));
}

}  // namespace

bool holds_only_utf8(const json::Value& value) {
    if (const std::string* text = value.if_string()) return valid(*text);
    if (const json::Object* object = value.if_object()) {
        return std::all_of(object->begin(), object->end(),
                           [](const json::Member& m) { return valid(m.key) && valid_item(m.value); });
    }
    if (const json::Array* items = value.if_array())
        return std::all_of(items->begin(), items->end(), [](const json::Value& item) { return valid_item(item); });
    if (value.is_written()) {
        std::string text;
        value.as_written().source->write(text);
        return valid(text);
    }
    return true;
}

Result<void> check_request_texts(const AuthorizationRequest& request) { return refuse(first_invalid_text(request)); }

Result<void> check_policy_texts(const Policy& policy) { return refuse(first_invalid_text(policy)); }

}  // namespace hm::authz
