/*
 * Checks the JSON text to_json_text writes for an AuthorizationResponse: the exact member order,
 * string escaping, which optional members are dropped, and how the timestamp fraction prints.
 * response() is the shared baseline that each test starts from.
 */
#include <gtest/gtest.h>

#include "core/models/authorization.hpp"

namespace hm {
namespace {

// A quote, a newline, a control byte and non-ASCII bytes in reason hit each escaping path, and
// details lists "b" before "a" to show that insertion order is kept.
AuthorizationResponse response() {
    AuthorizationResponse r;
    r.decision = "Deny";
    r.reason = "No \"policy\"\n\x01 \xC3\xA9";
    r.request_id = "req";
    r.timestamp = *json::parse_datetime("2024-05-01T10:00:00Z");
    r.details = json::Object{{"b", 1}, {"a", json::Array{}}};
    return r;
}

TEST(ResponseJson, MembersInOrderWithOptionalOnesLeftOut) {
    // An unset error still prints as null, while an unset intent_validation or execution_id is
    // dropped.
    EXPECT_EQ(to_json_text(response()),
              R"({"decision":"Deny","reason":"No \"policy\"\n\u0001 )"
              "\xC3\xA9"
              R"(","request_id":"req","timestamp":"2024-05-01T10:00:00Z","details":{"b":1,"a":[]},"error":null})");

    AuthorizationResponse full = response();
    full.decision = "Terminate";
    full.reason = "r";
    full.error = "e";
    full.intent_validation = IntentValidationResult{true, false, true, false, true, false, {"x", "y\"z"}, {}};
    full.execution_id = "exec_1";
    EXPECT_EQ(to_json_text(full),
              R"({"decision":"Terminate","reason":"r","request_id":"req","timestamp":"2024-05-01T10:00:00Z",)"
              R"("details":{"b":1,"a":[]},"error":"e","intent_validation":{"valid":true,"action_aligned":false,)"
              R"("resource_aligned":true,"capability_matched":false,"expired":true,"requires_approval":false,)"
              R"("errors":["x","y\"z"],"warnings":[]},"execution_id":"exec_1"})");
}

TEST(ResponseJson, TimestampFraction) {
    AuthorizationResponse r = response();
    struct Case {
        std::uint32_t nanos;
        const char* text;
    };
    // Digits come in groups of three, as few as needed: 0 prints none, 500000000 gives .500,
    // 250000 gives .000250, and 1 needs all nine.
    for (const Case& c : {Case{0, "10:00:00Z"}, Case{500'000'000, "10:00:00.500Z"}, Case{250'000, "10:00:00.000250Z"},
                          Case{1, "10:00:00.000000001Z"}}) {
        r.timestamp.nanos = c.nanos;
        EXPECT_NE(to_json_text(r).find(std::string("\"2024-05-01T") + c.text + "\""), std::string::npos) << c.text;
    }
}

}  // namespace
}  // namespace hm
