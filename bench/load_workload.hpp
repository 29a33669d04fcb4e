// The policies and the request the loading benchmarks share: policy i
// permits User "u<i>" to read when the context's level reaches i % 5; the
// request asks as u1 with level 4.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/models/authorization.hpp"
#include "core/models/policy.hpp"

namespace bench {

inline hm::Policy numbered_policy(int i) {
    hm::Policy p;
    p.id = "p" + std::to_string(i);
    p.name = p.id;
    p.active = true;
    p.code = "permit(principal == User::\"u" + std::to_string(i) +
             "\", action == Action::\"read\", resource) when { context.level >= " + std::to_string(i % 5) + " };";
    return p;
}

inline hm::AuthorizationRequest level_request() {
    hm::AuthorizationRequest r;
    r.principal = "User::\"u1\"";
    r.action = "Action::\"read\"";
    r.resource = "Document::\"d\"";
    hm::json::Object context;
    context.append_unique("level", hm::json::Value(std::int64_t{4}));
    r.context = hm::json::Value(std::move(context));
    return r;
}

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
