/*
 * Tests the checks the authorization service applies to a request before it evaluates anything.
 * They cover reading an agent uid from a principal text, which refusal check_request reports when
 * several apply, and a UTF-8 check that walks every key and string of a JSON value. They also
 * cover the per-field UTF-8 check, whose message names the failing field. The last two tests build
 * a real engine through build_engine, using RecordingPublisher and named_policy from
 * service_testing.hpp. One shows that a refused request leaves no event and no approval behind.
 * The other shows that prewritten JSON in a context comes back as an error value rather than as an
 * exception.
 */
#include "core/authz/request_checks.hpp"

#include <gtest/gtest.h>

#include "core/authz/authz_service.hpp"
#include "core/authz/principal.hpp"
#include "core/authz/text_checks.hpp"
#include "core/json/write.hpp"
#include "tests/cpp/authz/service_testing.hpp"

namespace hm::authz {
namespace {

// Each row pairs a principal text with the uid agent_uid_checked should give and with whether
// is_agent_principal counts it as an agent. Only a well-formed Agent type with a plain quoted uid
// gives a uid. An empty uid, a backslash, bytes outside plain text, an unquoted uid or space
// padding give none, yet each still counts as an agent, and so does a bare id with no type. Other
// types, the lower-case type name and a missing type are not agents.
TEST(Principal, AgentReadings) {
    struct Case {
        const char* text;
        std::optional<std::string_view> uid;
        bool agent;
    };
    const Case cases[] = {
        {R"(Agent::"a-1")", "a-1", true},
        {R"(Agent::"")", std::nullopt, true},
        {R"(Agent::"a\b")", std::nullopt, true},
        {"Agent::\"a\x01\"", std::nullopt, true},
        {"Agent::\"a\xC2\x85\"", std::nullopt, true},
        {R"(Agent::a1)", std::nullopt, true},
        {R"( Agent ::"a")", std::nullopt, true},
        {"bare-id", std::nullopt, true},
        {R"(User::"u")", std::nullopt, false},
        {R"(agent::"a")", std::nullopt, false},
        {R"(::"a")", std::nullopt, false},
    };
    // The streamed text names the failing row in the test output.
    for (const Case& c : cases) {
        EXPECT_EQ(agent_uid_checked(c.text), c.uid) << c.text;
        EXPECT_EQ(is_agent_principal(c.text), c.agent) << c.text;
    }
}

// Base request for FirstRefusalWins. Its principal is only a space, and check_request still
// accepts it, so each row's outcome comes from the one field that row changes.
AuthorizationRequest request(json::Value context = {}) {
    AuthorizationRequest r;
    r.principal = " ";
    r.action = "read";
    r.resource = "doc";
    r.context = std::move(context);
    return r;
}

// check_request reports a single refusal, and these rows show which check wins. The lambda turns
// the Result into its error message, or into "pass" on success.
TEST(RequestChecks, FirstRefusalWins) {
    auto message = [](const AuthorizationRequest& r) {
        auto checked = check_request(r);
        return checked ? std::string("pass") : checked.error().message();
    };
    EXPECT_EQ(message(request()), "pass");

    // The action is empty and enforcement_point is also assigned, but the message reported is the
    // empty-action refusal.
    AuthorizationRequest empty_action = request();
    empty_action.action.clear();
    empty_action.enforcement_point = json::Value();
    EXPECT_EQ(message(empty_action), "Invalid request: Action cannot be empty");

    // A context key named enforcement_point is refused even when its value is null (next case), so
    // the check looks at the key, not at its value.
    AuthorizationRequest both = request(json::Object{{"enforcement_point", "x"}});
    both.enforcement_point = json::Value();
    EXPECT_EQ(message(both), "Forbidden: enforcement_point_not_caller_settable");
    EXPECT_EQ(message(request(json::Object{{"enforcement_point", nullptr}})),
              "Forbidden: enforcement_point_not_caller_settable");
    // An empty delegation_chain array is refused, while a null delegation_chain passes. For this
    // key, unlike enforcement_point, a null value counts as absent.
    EXPECT_EQ(message(request(json::Object{{"delegation_chain", json::Array{}}})),
              "Invalid request: context.delegation_chain is not accepted: delegation is derived by the server");
    EXPECT_EQ(message(request(json::Object{{"delegation_chain", nullptr}})), "pass");
    // When the context is an array rather than an object, the enforcement_point key inside its
    // element is not looked at, and the request passes.
    EXPECT_EQ(message(request(json::Array{json::Object{{"enforcement_point", 1}}})), "pass");
}

// A written value that writes the text it was given.
class FixedText final : public json::JsonSource {
public:
    explicit FixedText(std::string text) : text_(std::move(text)) {}
    // Appends the stored text with no escaping or checking, so any bytes a test puts in text_
    // reach the output as they are.
    void write(std::string& out) const override { out += text_; }
    [[nodiscard]] std::size_t size_hint() const override { return text_.size(); }

private:
    std::string text_;
};

// Wraps a FixedText in a WrittenJson held through a shared pointer to const. This lets prewritten
// text sit inside other values, as in the array case below.
json::Value written(std::string text) { return json::WrittenJson{std::make_shared<const FixedText>(std::move(text))}; }

// Each row is a value paired with whether holds_only_utf8 accepts it. Null and numbers pass. One
// bad byte fails the whole value whether it sits in a top-level string, in an array three levels
// deep, in an object key, or inside prewritten text. The same nesting with valid multi-byte text
// passes. The prewritten object holding a backslash-u escape passes, because that escape is plain
// ASCII.
TEST(Utf8Values, EveryKeyAndStringIsLookedAt) {
    struct Case {
        json::Value value;
        bool valid;
    };
    const Case cases[] = {
        {nullptr, true},
        {42, true},
        {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x99\x82", true},
        {"\xFF", false},
        {json::Object{{"k", json::Array{1, "ok", json::Object{{"deep", json::Array{"fine", "b\xFF"}}}}}}, false},
        {json::Object{{"k", json::Array{1, "ok", json::Object{{"deep", json::Array{"fine", "b\xC3\xA9"}}}}}}, true},
        {json::Object{{"a", 1}, {"b\xFF", 2}}, false},
        {json::Object{{"a", json::Object{{"b", json::Object{{"c\xFF", nullptr}}}}}}, false},
        {json::Array{json::Array{json::Array{"\xFF"}}}, false},
        {written(R"({"a":"\u00e9"})"), true},
        {json::Array{written("[\"\xFF\"]")}, false},
    };
    for (const Case& c : cases) {
        // Written values appear in the failure message as the word "written" instead of going
        // through to_string.
        const std::string shown = c.value.is_written() ? "written" : json::to_string(c.value);
        EXPECT_EQ(holds_only_utf8(c.value), c.valid) << shown;
    }
}

// ASCII texts are settled by a few word loads before the full check: a bad
// sequence is found at any place in a text of any length.
TEST(Utf8Values, BadSequencesAnywhereInATextOfAnyLength) {
    // For every text length from 0 to 20, each sequence is inserted at every offset. It therefore
    // falls at the start, at the end and at each place between, in texts both shorter and longer
    // than a few words.
    const std::string_view bad[] = {
        "\xFF",              // never a UTF-8 byte
        "\x80",              // a continuation alone
        "\xC0\xAF",          // overlong
        "\xED\xA0\x80",      // surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xE2\x82",          // cut short
    };
    // Valid two-, three- and four-byte sequences and one ASCII byte must pass at every place, so
    // the ASCII shortcut never refuses good text.
    const std::string_view good[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x99\x82", "a"};
    for (std::size_t length = 0; length <= 20; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
            // Builds length bytes of 'x' and inserts the sequence at offset at. For example,
            // length 3 and at 1 with a two-byte sequence gives five bytes: one x, the sequence,
            // then two x.
            const auto with = [&](std::string_view sequence) {
                std::string text(length, 'x');
                text.insert(at, sequence);
                return json::Value(std::move(text));
            };
            for (const std::string_view sequence : bad)
                EXPECT_FALSE(holds_only_utf8(with(sequence))) << length << " bytes, at " << at;
            for (const std::string_view sequence : good)
                EXPECT_TRUE(holds_only_utf8(with(sequence))) << length << " bytes, at " << at;
        }
    }
}

// A request with every text field set, some of them beyond ASCII.
AuthorizationRequest full_request() {
    // Every optional part is filled so each spoil lambda below can reach its target. r.intent,
    // r.caller_claims and claims.subject must be present for the -> accesses in those lambdas.
    AuthorizationRequest r;
    r.principal = "User::\"zo\xC3\xAB\"";
    r.action = R"(Action::"read")";
    r.resource = R"(Document::"q3")";
    r.context = json::Object{{"channel", "api"}, {"labels", json::Array{"finance", "\xE6\x97\xA5\xE6\x9C\xAC"}},
                             {"nested", json::Object{{"k", json::Array{1, true}}}}};
    r.request_id = "req-1";
    r.execution_id = "exec-1";
    r.parent_execution_id = "exec-0";
    r.session_id = "s-1";
    IntentDeclaration intent;
    intent.objective = "summarise the r\xC3\xA9sum\xC3\xA9";
    // A custom category carries its own text, which the check reports under intent.category.
    intent.category = IntentCategory::custom("triage");
    intent.justification = "asked";
    intent.parent_intent_id = "i-0";
    intent.goal_id = "g-1";
    intent.risk_acknowledgment = "understood";
    intent.expected_actions = {"read"};
    intent.expected_resources = {R"(Document::"q3")"};
    intent.approved_by = "lead";
    intent.approval_token = "appr_1";
    intent.metadata = json::Object{{"ticket", json::Array{"T-1"}}};
    r.intent = std::move(intent);
    CallerClaims claims;
    claims.subject = CallerClaims::Subject{"https://idp.example", "zoe"};
    claims.groups = {"staff"};
    claims.entitlements = {"reports"};
    claims.session_ref = "sess";
    claims.extra = json::Object{{"amr", json::Array{"mfa"}}};
    r.caller_claims = std::move(claims);
    r.tenant_id = "acme";
    r.server_note = "note";
    return r;
}

// A byte that is never valid UTF-8; each case appends or assigns it to exactly one field.
constexpr const char* kBad = "\xFF";

// The unspoiled request must pass first, so any refusal below comes from the one field a case
// spoils. Every case expects InvalidRequest and a message naming the field path. A bad context
// key, a bad element in a context array and a context that is itself a bad string are all reported
// as context.
TEST(RequestChecks, EveryTextFieldMustBeUtf8) {
    ASSERT_TRUE(check_request(full_request()));
    struct Case {
        const char* field;
        // The lambdas capture nothing, so each one converts to this plain function pointer.
        void (*spoil)(AuthorizationRequest&);
    };
    const Case cases[] = {
        {"Principal", [](AuthorizationRequest& r) { r.principal = "User::\"a\xFF\""; }},
        {"Action", [](AuthorizationRequest& r) { r.action += kBad; }},
        {"Resource", [](AuthorizationRequest& r) { r.resource += kBad; }},
        {"context", [](AuthorizationRequest& r) { r.context.as_object().set("ch\xFF", 1); }},
        {"context",
         [](AuthorizationRequest& r) { r.context.as_object().find("labels")->as_array().emplace_back(kBad); }},
        {"context", [](AuthorizationRequest& r) { r.context = kBad; }},
        {"request_id", [](AuthorizationRequest& r) { r.request_id = kBad; }},
        {"execution_id", [](AuthorizationRequest& r) { r.execution_id = kBad; }},
        {"parent_execution_id", [](AuthorizationRequest& r) { r.parent_execution_id = kBad; }},
        {"session_id", [](AuthorizationRequest& r) { r.session_id = kBad; }},
        {"intent.objective", [](AuthorizationRequest& r) { r.intent->objective += kBad; }},
        {"intent.category", [](AuthorizationRequest& r) { r.intent->category = IntentCategory::custom(kBad); }},
        {"intent.justification", [](AuthorizationRequest& r) { r.intent->justification = kBad; }},
        {"intent.parent_intent_id", [](AuthorizationRequest& r) { r.intent->parent_intent_id = kBad; }},
        {"intent.goal_id", [](AuthorizationRequest& r) { r.intent->goal_id = kBad; }},
        {"intent.risk_acknowledgment", [](AuthorizationRequest& r) { r.intent->risk_acknowledgment = kBad; }},
        {"intent.expected_actions", [](AuthorizationRequest& r) { r.intent->expected_actions.emplace_back(kBad); }},
        {"intent.expected_resources", [](AuthorizationRequest& r) { r.intent->expected_resources.emplace_back(kBad); }},
        {"intent.approved_by", [](AuthorizationRequest& r) { r.intent->approved_by = kBad; }},
        {"intent.approval_token", [](AuthorizationRequest& r) { r.intent->approval_token = kBad; }},
        {"intent.metadata", [](AuthorizationRequest& r) { r.intent->metadata.as_object().set(kBad, 1); }},
        {"caller_claims.subject", [](AuthorizationRequest& r) { r.caller_claims->subject->issuer = kBad; }},
        {"caller_claims.subject", [](AuthorizationRequest& r) { r.caller_claims->subject->subject = kBad; }},
        {"caller_claims.groups", [](AuthorizationRequest& r) { r.caller_claims->groups.emplace_back(kBad); }},
        {"caller_claims.entitlements",
         [](AuthorizationRequest& r) { r.caller_claims->entitlements.emplace_back(kBad); }},
        {"caller_claims.session_ref", [](AuthorizationRequest& r) { r.caller_claims->session_ref = kBad; }},
        {"caller_claims.extra", [](AuthorizationRequest& r) { r.caller_claims->extra = json::Array{kBad}; }},
        {"tenant_id", [](AuthorizationRequest& r) { r.tenant_id = kBad; }},
        {"server_note", [](AuthorizationRequest& r) { r.server_note = kBad; }},
    };
    // Each case starts from a fresh full_request, so spoils never add up across cases.
    for (const Case& c : cases) {
        AuthorizationRequest r = full_request();
        c.spoil(r);
        const auto checked = check_request(r);
        ASSERT_FALSE(checked) << c.field;
        EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidRequest);
        EXPECT_EQ(checked.error().message(), std::string("Invalid request: ") + c.field + " is not valid UTF-8");
    }
}

// The check runs before any step of the road: a refused request leaves no
// event and no approval request behind.
TEST(RequestChecks, AuthorizeRecordsNothingForTextThatIsNotUtf8) {
    // An agent declaring a financial operation: the road records an approval
    // request and a decision event for it.
    auto request = [](std::string_view spoiled) {
        // An agent declaring a FinancialOperation intent, which is what makes the road record an
        // approval request as well as a decision event.
        AuthorizationRequest r;
        r.principal = R"(Agent::"a-1")";
        r.action = R"(Action::"execute")";
        r.resource = R"(API::"payments")";
        r.context = json::Object{{"labels", json::Array{"x"}}};
        r.intent = IntentDeclaration{};
        r.intent->objective = "pay the invoice";
        r.intent->category = IntentCategory::Kind::FinancialOperation;
        // Only the named field is spoiled. The empty name leaves the request valid, and the second
        // authorize call below relies on that.
        if (spoiled == "principal") r.principal = "Agent::\"a-\xFF\"";
        if (spoiled == "context") r.context.as_object().find("labels")->as_array().emplace_back("\xFF");
        if (spoiled == "intent") r.intent->objective += "\xFF";
        return r;
    };
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"principal", "Invalid request: Principal is not valid UTF-8"},
        {"context", "Invalid request: context is not valid UTF-8"},
        {"intent", "Invalid request: intent.objective is not valid UTF-8"},
    };
    for (const auto& [spoiled, message] : cases) {
        // Each case gets a new publisher and a new engine, so events and approvals from an earlier
        // row are never counted. approvals_held counts the entries of parts.approval_requests
        // through its read accessor.
        auto publisher = std::make_shared<testing::RecordingPublisher>();
        ServiceParts parts;
        parts.publisher = publisher;
        auto service = build_engine(parts).value();
        auto approvals_held = [&] {
            return parts.approval_requests->read([](const ApprovalBook& book) { return book.size(); });
        };

        // The refused call must leave both the publisher and the approval book empty.
        const auto refused = service->authorize(request(spoiled));
        ASSERT_FALSE(refused) << spoiled;
        EXPECT_EQ(refused.error().message(), message);
        EXPECT_TRUE(publisher->events.empty()) << spoiled;
        EXPECT_EQ(approvals_held(), 0u) << spoiled;

        // The same request with valid text records both.
        ASSERT_TRUE(service->authorize(request("")));
        // The valid request leaves at least one event and exactly one approval. This shows the
        // empty results above come from the refusal, not from a road that records nothing.
        EXPECT_FALSE(publisher->events.empty());
        EXPECT_EQ(approvals_held(), 1u);
    }
}

// A C++ caller can put prewritten JSON in a context, though Cedar cannot read
// it: the request fails with an error instead of throwing out of the library.
TEST(RequestChecks, PrewrittenJsonInAContextIsAnError) {
    // A permit-everything policy lets the request reach Cedar evaluation, which is where the
    // prewritten context member fails.
    auto service = build_engine().value();
    ASSERT_TRUE(service->add_policy(testing::named_policy("any", "permit(principal, action, resource);")));
    AuthorizationRequest r;
    r.principal = R"(User::"u1")";
    r.action = "read";
    r.resource = "doc";
    r.context = json::Object{{"k", written(R"({"a":1})")}};
    // Declared outside ASSERT_NO_THROW so the answer stays visible afterwards. It starts as a
    // placeholder error, which the authorize call replaces.
    Result<AuthorizationResponse> answer = std::unexpected(AuthzError(ErrorKind::InvalidRequest, "not asked"));
    ASSERT_NO_THROW(answer = service->authorize(r));
    ASSERT_FALSE(answer);
    // The message names the path to the bad value: attribute `k` of the context.
    EXPECT_EQ(answer.error().message(),
              "Cedar policy evaluation error: Context creation error: in the context: in attribute `k`: "
              "prewritten JSON text is not a Cedar value");
}

}  // namespace
}  // namespace hm::authz
