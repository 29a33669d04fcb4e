// How an authorization request is read from JSON text.
#pragma once

#include <string_view>
#include <tuple>

#include "core/json/record.hpp"
#include "core/models/authorization.hpp"
#include "core/models/intent_json.hpp"

template <>
struct hm::json::Record<hm::AuthorizationRequest> {
    using T = AuthorizationRequest;
    static constexpr std::string_view name = "AuthorizationRequest";
    // The server-side fields have no member: they stay absent.
    static constexpr auto fields = std::tuple{
        required<&T::principal>("principal"),
        required<&T::action>("action"),
        required<&T::resource>("resource"),
        defaulted<&T::context>("context"),
        defaulted<&T::request_id>("request_id"),
        defaulted<&T::timestamp>("timestamp", [] { return Instant::now(); }),
        defaulted<&T::intent>("intent"),
        defaulted<&T::execution_id>("execution_id"),
        defaulted<&T::parent_execution_id>("parent_execution_id"),
        defaulted<&T::session_id>("session_id"),
        // A given null counts: the member is present.
        defaulted<&T::enforcement_point, KeepNull<Value>>("enforcement_point"),
    };
};

namespace hm {

// The whole text is one request (object or array form); errors carry their position.
[[nodiscard]] inline std::expected<AuthorizationRequest, json::Error> read_authorization_request(std::string_view text) {
    return json::from_text<AuthorizationRequest>(text);
}

}  // namespace hm
