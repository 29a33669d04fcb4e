/*
 * Tests read_authorization_request on raw text, where every error ends with the line and column
 * the reader stopped at. The request reads from an object or a positional array of up to 11
 * elements; missing members get defaults, and the nested intent declaration has its own enum forms
 * and messages and must survive a write through to_json and a second read.
 */
#include <gtest/gtest.h>

#include "core/json/write.hpp"
#include "core/models/authorization_json.hpp"

namespace hm {
namespace {

// Collapses the result to "OK" or the positioned message, so one table can hold accepted and
// refused texts.
std::string read_error(std::string_view text) {
    auto request = read_authorization_request(text);
    return request ? "OK" : request.error().to_string();
}

// kBase is 43 characters, so with_intent puts 54 characters before the intent; an intent of []
// therefore ends at column 56, which is where its error is reported.
const std::string kBase = R"("principal":"p","action":"a","resource":"r")";

std::string with_intent(std::string_view intent) { return "{" + kBase + R"(,"intent":)" + std::string(intent) + "}"; }

TEST(RequestJson, RefusedTextsGiveTheReaderMessageAndPosition) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {R"({"action":"a"})", "missing field `principal` at line 1 column 14"},
        {R"({"action":"a","zzz":1})", "missing field `principal` at line 1 column 22"},
        {R"(["p","a"])", "invalid length 2, expected struct AuthorizationRequest with 11 elements at line 1 column 9"},
        {"[]", "invalid length 0, expected struct AuthorizationRequest with 11 elements at line 1 column 2"},
        {R"(["p","a","r",null,null,"2024-01-01T00:00:00Z",null,null,null,null,null,1])",
         "trailing characters at line 1 column 72"},
        {R"(["p","a","r",null,null,"2024-01-01T00:00:00Z",null,null,null,null,null,])",
         "trailing comma at line 1 column 72"},
        {"{" + kBase + R"(,"timestamp":null})",
         "invalid type: null, expected an RFC 3339 formatted date and time string at line 1 column 61"},
        {"{" + kBase + R"(,"timestamp":"2024-05-01"})", "premature end of input at line 1 column 69"},
        {R"({"principal":"p","action":"a","action":"b"})", "duplicate field `action` at line 1 column 38"},
        {"7", "invalid type: integer `7`, expected struct AuthorizationRequest at line 1 column 1"},
        {R"("x")", "invalid type: string \"x\", expected struct AuthorizationRequest at line 1 column 3"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"{" + kBase + "} {}", "trailing characters at line 1 column 47"},
        {"{" + kBase + R"(,"principal":1)", "duplicate field `principal` at line 1 column 56"},
        {R"({"principal":null})", "invalid type: null, expected a string at line 1 column 17"},
    };
    // The eleven-element arrays fill columns 1 to 71, so both the extra 1 and the ] after a
    // trailing comma fall on column 72.
    for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

// An omitted timestamp is set to the current time while reading, hence the bounds taken before and
// after; unknown members are skipped however deeply nested.
TEST(RequestJson, ObjectAndArrayFormsAndDefaults) {
    const Instant before = Instant::now();
    auto minimal = read_authorization_request("{" + kBase + R"(,"unknown":{"deep":[1,2,{"x":null}]}})");
    ASSERT_TRUE(minimal.has_value());
    EXPECT_EQ(minimal->principal, "p");
    EXPECT_TRUE(minimal->context.is_null());
    EXPECT_GE(minimal->timestamp, before);
    EXPECT_LE(minimal->timestamp, Instant::now());
    EXPECT_FALSE(minimal->intent || minimal->request_id || minimal->enforcement_point || minimal->caller_claims ||
                 minimal->tenant_id || minimal->enforced_at);

    // In the array form a null in the enforcement_point slot reads as present but null, while the
    // three-element array leaves it absent, so this member tells null from missing; the offset
    // timestamp is folded into UTC.
    auto array = read_authorization_request(
        R"(["p","a","r",{"k":1},"req","2024-05-01T12:00:00+02:00",null,"exec","parent","sess",null])");
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(array->request_id, "req");
    EXPECT_EQ(array->execution_id, "exec");
    EXPECT_EQ(array->parent_execution_id, "parent");
    EXPECT_EQ(array->session_id, "sess");
    EXPECT_EQ(json::to_rfc3339_z(array->timestamp), "2024-05-01T10:00:00Z");
    ASSERT_TRUE(array->enforcement_point.has_value());
    EXPECT_TRUE(array->enforcement_point->is_null());

    auto three = read_authorization_request(R"(["p","a","r"])");
    ASSERT_TRUE(three.has_value());
    EXPECT_FALSE(three->enforcement_point.has_value());

    // By name, null for context, request_id and intent reads the same as absent, but
    // enforcement_point: null is kept as a present value; "2024-05-01 10:00:00 utc" is another
    // accepted timestamp spelling.
    auto nulls = read_authorization_request(
        "{" + kBase + R"(,"context":null,"request_id":null,"intent":null,"enforcement_point":null,"timestamp":"2024-05-01 10:00:00 utc"})");
    ASSERT_TRUE(nulls.has_value());
    EXPECT_TRUE(nulls->context.is_null());
    EXPECT_FALSE(nulls->request_id || nulls->intent);
    EXPECT_TRUE(nulls->enforcement_point.has_value());
}

// A unit category is a plain string and a category with a value is a one-key object: custom needs
// a string value, research needs null, and a bare "custom" is refused. Names are lower snake_case,
// so "Research" is unknown; risk_level takes only its four names, a number or null there gives
// expected value, extra intent keys are skipped, and a two-element array of objective and category
// is enough.
TEST(IntentJson, EnumFormsAndMessages) {
    struct Case {
        std::string intent;
        std::string result;
    };
    const Case cases[] = {
        {R"({"objective":"o","category":{"custom":"triage"}})", "OK"},
        {R"({"objective":"o","category":{"research":null}})", "OK"},
        {R"({"objective":"o","category":"custom"})", "invalid type: unit variant, expected newtype variant at line 1 column 90"},
        {R"({"objective":"o","category":{"custom":null}})", "invalid type: null, expected a string at line 1 column 96"},
        {R"({"objective":"o","category":{"research":1}})", "invalid type: integer `1`, expected unit at line 1 column 95"},
        {R"({"objective":"o","category":{"research":null,"x":1}})", "expected value at line 1 column 98"},
        {R"({"objective":"o","category":{}})", "expected value at line 1 column 84"},
        {R"({"objective":"o","category":{1:null}})", "key must be a string at line 1 column 84"},
        {R"({"objective":"o","category":{"research":null)", "EOF while parsing an object at line 1 column 99"},
        {R"({"objective":"o","category":"Research"})",
         "unknown variant `Research`, expected one of `customer_support`, `data_analysis`, `content_generation`, "
         "`system_administration`, `financial_operation`, `external_integration`, `research`, `code_generation`, "
         "`security_compliance`, `custom` at line 1 column 92"},
        {R"({"objective":"o","category":"research","risk_level":"severe"})",
         "unknown variant `severe`, expected one of `low`, `medium`, `high`, `critical` at line 1 column 114"},
        {R"({"objective":"o","category":"research","risk_level":3})", "expected value at line 1 column 107"},
        {R"({"objective":"o","category":"research","risk_level":null})", "expected value at line 1 column 107"},
        {R"({"objective":"o","category":"research","expected_actions":null})",
         "invalid type: null, expected a sequence at line 1 column 116"},
        {R"({"objective":"o","category":"research","human_approved":null})",
         "invalid type: null, expected a boolean at line 1 column 114"},
        {R"({"category":"research"})", "missing field `objective` at line 1 column 77"},
        {R"({"objective":"o"})", "missing field `category` at line 1 column 71"},
        {R"(["o","research"])", "OK"},
        {R"(["o"])", "invalid length 1, expected struct IntentDeclaration with 14 elements at line 1 column 59"},
        {"[]", "invalid length 0, expected struct IntentDeclaration with 14 elements at line 1 column 56"},
        {R"({"objective":"o","category":"research","extra":{"nested":{"a":[1]}}})", "OK"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error(with_intent(c.intent)), c.result) << c.intent;
}

// Written back, the intent always carries all fourteen members, with unset optionals as null,
// empty lists, risk_level medium and human_approved false.
TEST(IntentJson, WritesAllFourteenMembersAndReadsBack) {
    auto minimal = read_authorization_request(with_intent(R"({"objective":"o","category":"data_analysis"})"));
    ASSERT_TRUE(minimal.has_value() && minimal->intent.has_value());
    EXPECT_EQ(json::to_string(minimal->intent->to_json()),
              R"({"objective":"o","category":"data_analysis","risk_level":"medium","justification":null,)"
              R"("parent_intent_id":null,"goal_id":null,"expires_at":null,"risk_acknowledgment":null,)"
              R"("expected_actions":[],"expected_resources":[],"human_approved":false,"approved_by":null,)"
              R"("approval_token":null,"metadata":null})");

    // The full intent reads custom:triage as its category, critical risk with number 4, an expiry
    // folded into UTC with six fraction digits, and metadata that keeps its key order b then a
    // rather than sorting.
    auto full = read_authorization_request(with_intent(
        R"({"objective":"o","category":{"custom":"triage"},"risk_level":"critical","justification":"j",)"
        R"("parent_intent_id":"pi","goal_id":"g","expires_at":"2024-05-01T12:00:00.00025+02:00",)"
        R"("risk_acknowledgment":"ra","expected_actions":["read"],"expected_resources":["doc"],)"
        R"("human_approved":true,"approved_by":"ann","approval_token":"tok","metadata":{"b":1,"a":[true]}})"));
    ASSERT_TRUE(full.has_value() && full->intent.has_value());
    const IntentDeclaration& intent = *full->intent;
    EXPECT_EQ(intent.category.text(), "custom:triage");
    EXPECT_EQ(display_name(intent.risk_level), "Critical");
    EXPECT_EQ(static_cast<int>(intent.risk_level), 4);
    const std::string written = json::to_string(intent.to_json());
    EXPECT_NE(written.find(R"("expires_at":"2024-05-01T10:00:00.000250Z")"), std::string::npos);
    EXPECT_NE(written.find(R"("metadata":{"b":1,"a":[true]})"), std::string::npos);

    // Reading the written text back must give an equal intent, so writer and reader agree on every
    // member.
    auto again = read_authorization_request(with_intent(written));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->intent, full->intent);
}

}  // namespace
}  // namespace hm
