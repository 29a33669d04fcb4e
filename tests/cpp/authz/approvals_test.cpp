/*
 * Tests the approval path from three sides. It covers how a request is fingerprinted and how
 * approval reasons are filtered out of validation errors. It covers how approval requests are
 * recorded, evicted and spent in the bounded book. It covers how check_approval either records a
 * pending request and denies, or spends a matching approved token. Approval itself is simulated by
 * writing ApprovalStatus::Approved into the map, because no approving call is used. The eviction
 * tests show the book drops oldest entries first, by count and by bytes, and always keeps the
 * newest entry even when it alone exceeds the byte bound.
 */
#include "core/authz/approvals.hpp"

#include <gtest/gtest.h>

#include "core/authz/approval_step.hpp"
#include "core/authz/intent_validator.hpp"
#include "tests/cpp/authz/service_testing.hpp"
#include "core/json/write.hpp"

namespace hm::authz {
namespace {

using Texts = std::vector<std::string>;

// Each case is pinned to a fixed digest; the first two differ only in the optional last argument,
// so supplying a tenant changes the fingerprint.
TEST(Fingerprint, FramedSha256) {
    // Independently computed: SHA-256 over (u64 little-endian length, bytes) per text.
    EXPECT_EQ(fingerprint_sha256(R"(User::"u")", R"(Action::"pay")", R"(Account::"a")", "pay rent", std::nullopt),
              "6605b7062c8b0c0b4666367ec19b54b5fe6bfda1f67ef6b9d4eb0acce97d4d5b");
    EXPECT_EQ(fingerprint_sha256(R"(User::"u")", R"(Action::"pay")", R"(Account::"a")", "pay rent", "t1"),
              "81017139dc295b69a335f60de914381983b4bba0e2de953ae1153318a842586a");
    // The framing keeps texts from running into each other.
    EXPECT_EQ(fingerprint_sha256("ab", "c", "", "", std::nullopt),
              "cf9247bc285142d21585c814cc415c4fb7a98bff5e9235cefea0023665ec1e30");
    EXPECT_EQ(fingerprint_sha256("a", "bc", "", "", std::nullopt),
              "52f2063ac56c6ac4c5d0dd5a4018b3ecf2e110c4025d13c97196a662c2b5ea10");
}

// Only a non-empty string tenant_id inside an object context affects the fingerprint. An empty
// string, a number, or an object wrapped in an array all give the same result as no context.
TEST(Fingerprint, TenantOnlyFromAContextString) {
    AuthorizationRequest request;
    request.principal = "p";
    request.action = "a";
    request.resource = "r";
    request.intent = IntentDeclaration{};
    request.intent->objective = "o";
    // approval_fingerprint can fail, so each result is compared whole, with its success state,
    // rather than as a bare string.
    const auto bare = approval_fingerprint(request);
    ASSERT_TRUE(bare);
    const json::Value contexts[] = {json::Object{{"tenant_id", ""}}, json::Object{{"tenant_id", 5}},
                                    json::Array{json::Object{{"tenant_id", "t"}}}};
    for (const json::Value& context : contexts) {
        request.context = context;
        EXPECT_EQ(approval_fingerprint(request), bare) << json::to_string(context);
    }
    request.context = json::Object{{"tenant_id", "t"}};
    EXPECT_NE(approval_fingerprint(request), bare);
}

// The two removed texts carry the exact phrase "requires human approval"; a double space inside it
// is enough for a text to be kept, and survivors keep their relative order.
TEST(Approvals, DropApprovalReasonsKeepsTheRest) {
    Texts errors{"a", "Intent with category 'x' and risk level 'Low' requires human approval", "b",
                 "requires human approval", "requires human  approval"};
    drop_approval_reasons(errors);
    EXPECT_EQ(errors, (Texts{"a", "b", "requires human  approval"}));
}

TEST(Approvals, CreatedRequestsArePendingAndDistinct) {
    ApprovalRequests requests;
    const std::optional<std::string> execution_id = "e-1";
    const std::optional<std::string> no_session;
    // Draft fields in order: requester, action, resource, reason, fingerprint, execution id,
    // session id and intent JSON, as the stored fields checked below confirm.
    const ApprovalDraft draft{"p", "a", "r", "because", "fp", execution_id, no_session, json::Object{{"k", 1}}};
    const auto first = create_approval_request(requests, draft);
    const auto second = create_approval_request(requests, draft);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->starts_with("appr_"));
    // Ids are "appr_" plus 36 more characters, 41 in all, and two drafts with identical content
    // still get different ids.
    EXPECT_EQ(first->size(), 41u);
    EXPECT_NE(*first, *second);
    requests.read([&](const auto& map) {
        ASSERT_EQ(map.size(), 2u);
        const ApprovalRequest& stored = map.at(*first);
        EXPECT_EQ(stored.id, *first);
        EXPECT_EQ(stored.requested_by, "p");
        EXPECT_EQ(stored.execution_id, "e-1");
        EXPECT_FALSE(stored.session_id);
        // New requests always start Pending and unconsumed, whatever the draft holds.
        EXPECT_EQ(stored.status, ApprovalStatus::Pending);
        EXPECT_FALSE(stored.consumed);
        EXPECT_EQ(stored.fingerprint, "fp");
        EXPECT_EQ(stored.reason, "because");
    });
}

TEST(Approvals, AnApprovalIsSpentOnceAndOnlyForItsFingerprint) {
    ApprovalRequests requests;
    const std::optional<std::string> none;
    const auto id = create_approval_request(requests, {"p", "a", "r", "why", "fp", none, none, json::Value()});
    ASSERT_TRUE(id);
    // A pending request cannot be spent even when its fingerprint matches.
    EXPECT_FALSE(consume_approval(requests, *id, "fp"));  // still pending
    requests.write([&](auto& map) { map.at(*id).status = ApprovalStatus::Approved; });
    // Spending needs a known id, Approved status, a matching fingerprint and no earlier spend. The
    // last call fails only because the call before it spent the approval.
    EXPECT_FALSE(consume_approval(requests, "appr_unknown", "fp"));
    EXPECT_FALSE(consume_approval(requests, *id, "other"));
    EXPECT_TRUE(consume_approval(requests, *id, "fp"));
    EXPECT_FALSE(consume_approval(requests, *id, "fp"));
}

// After 10,005 creations the book holds exactly 10,000, and the five missing ids are the first
// five created, so the count bound evicts oldest first.
TEST(Approvals, TheBookKeepsTheNewestTenThousand) {
    ApprovalRequests requests;
    const std::optional<std::string> none;
    std::vector<std::string> ids;
    constexpr std::size_t kKept = 10'000;
    for (std::size_t i = 0; i < kKept + 5; ++i)
        ids.push_back(create_approval_request(requests, {"p", "a", "r", "why", "fp", none, none, json::Value()}).value());
    requests.read([&](const ApprovalBook& book) {
        EXPECT_EQ(book.size(), kKept);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(book.contains(ids[i])) << i;
        EXPECT_TRUE(book.contains(ids[5]));
        EXPECT_TRUE(book.contains(ids.back()));
    });
}

TEST(Approvals, TheBookKeepsTheNewestWithinItsBytes) {
    ApprovalRequests requests;
    const std::optional<std::string> none;
    // A 1 MiB objective per request makes the byte bound, not the 10,000 count bound, the limit
    // after 100 creations.
    const std::string objective(std::size_t{1} << 20, 'o');
    const auto create = [&] {
        return create_approval_request(requests, {"p", "a", "r", "why", "fp", none, none,
                                                  json::Object{{"objective", objective}}})
            .value();
    };
    std::vector<std::string> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(create());
    requests.read([&](const ApprovalBook& book) {
        EXPECT_LE(book.bytes(), ApprovalBook::kMaxBytes);
        // Only as many dropped as the bound needs, and those the oldest.
        const std::size_t one = stored_bytes(book.at(ids.back()));
        EXPECT_GT(one, objective.size());
        EXPECT_GT(book.bytes() + one, ApprovalBook::kMaxBytes);
        const std::size_t kept = book.size();
        EXPECT_EQ(book.bytes(), kept * one);
        // The surviving ids are exactly the last `kept` created, e.g. with kept = 9 only ids[91]
        // to ids[99] remain.
        for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(book.contains(ids[i]), i >= ids.size() - kept) << i;
    });
}

TEST(Approvals, ARequestOverTheByteBoundStaysUntilTheNext) {
    ApprovalRequests requests;
    const std::optional<std::string> none;
    const auto create = [&](std::size_t objective_bytes) {
        return create_approval_request(requests, {"p", "a", "r", "why", "fp", none, none,
                                                  json::Object{{"objective", std::string(objective_bytes, 'o')}}})
            .value();
    };
    const std::string small = create(10);
    // This objective alone exceeds kMaxBytes; adding it evicts the small request, yet the huge one
    // itself is kept because it is the newest.
    const std::string huge = create(ApprovalBook::kMaxBytes + 1);
    requests.read([&](const ApprovalBook& book) {
        EXPECT_FALSE(book.contains(small));
        EXPECT_TRUE(book.contains(huge));
        EXPECT_EQ(book.size(), 1u);
    });
    // The next insert evicts the oversized entry, leaving a book whose bytes equal the single new
    // entry's stored size.
    const std::string next = create(10);
    requests.read([&](const ApprovalBook& book) {
        EXPECT_FALSE(book.contains(huge));
        EXPECT_TRUE(book.contains(next));
        EXPECT_EQ(book.bytes(), stored_bytes(book.at(next)));
    });
}

// Fixture with a medium-risk financial_operation intent that has no justification and no token,
// validated up front so validation carries both errors before check_approval runs.
class ApprovalStep : public ::testing::Test {
protected:
    ApprovalStep() {
        request.principal = R"(Agent::"a")";
        request.action = R"(Action::"execute")";
        request.resource = R"(API::"payments")";
        request.execution_id = "exec-7";
        request.session_id = "s-1";
        request.intent = IntentDeclaration{};
        request.intent->objective = "pay the invoice";
        request.intent->category = IntentCategory::Kind::FinancialOperation;
        request.intent->risk_level = RiskLevel::Medium;
        validation = IntentValidator(engine_intent_settings())
                         .validate(*request.intent, request.action, request.resource, Instant::now());
    }

    // check_approval edits validation in place. A returned response means deny; an empty optional
    // means the approval requirement is met and evaluation may go on.
    Result<std::optional<AuthorizationResponse>> run() {
        return check_approval(approvals, publisher, request, std::chrono::steady_clock::now(), validation);
    }

    // Counts stored approval requests, to show whether a run recorded a new one.
    std::size_t recorded() {
        return approvals.read([](const auto& map) { return map.size(); });
    }

    ApprovalRequests approvals;
    authz::testing::RecordingPublisher publisher;
    AuthorizationRequest request;
    IntentValidationResult validation;
};

// With no token the step denies with the approval reason and copies request id, execution id and
// validation into the response. It also stores a request holding the session, the intent JSON and
// the request's own fingerprint.
TEST_F(ApprovalStep, WithoutAnApprovalRecordsARequestAndDenies) {
    request.request_id = "r-9";
    const auto denied = run();
    ASSERT_TRUE(denied && *denied);
    const AuthorizationResponse& response = **denied;
    EXPECT_EQ(response.decision, "Deny");
    EXPECT_EQ(response.reason, "Intent requires human approval before proceeding");
    EXPECT_EQ(response.request_id, "r-9");
    EXPECT_EQ(response.execution_id, "exec-7");
    EXPECT_EQ(response.intent_validation, validation);
    const json::Object& details = response.details.as_object();
    Texts keys;
    for (const json::Member& m : details) keys.push_back(m.key);
    // Details keys come out in this fixed order, with approval_request_id last.
    EXPECT_EQ(keys, (Texts{"principal", "action", "resource", "intent", "evaluation_time_ms", "escalation_required",
                           "approval_request_id"}));
    EXPECT_EQ(json::to_string(*details.find("intent")),
              R"({"objective":"pay the invoice","category":"financial_operation","risk_level":"Medium"})");
    const std::string& approval_id = details.find("approval_request_id")->as_string();
    approvals.read([&](const auto& map) {
        const ApprovalRequest& stored = map.at(approval_id);
        EXPECT_EQ(stored.session_id, "s-1");
        EXPECT_EQ(stored.intent, request.intent->to_json());
        EXPECT_EQ(stored.fingerprint, approval_fingerprint(request).value());
    });
}

// After the recorded request is approved and its id sent as approval_token, the step returns no
// response and clears requires_approval. It removes only the approval error, so validation stays
// invalid on the justification error.
TEST_F(ApprovalStep, AMatchingApprovalLiftsOnlyTheApprovalError) {
    ASSERT_EQ(validation.errors.size(), 2u);  // justification and approval
    const auto first = run();
    ASSERT_TRUE(first && *first);
    const std::string id = (*first)->details.as_object().find("approval_request_id")->as_string();
    approvals.write([&](auto& map) { map.at(id).status = ApprovalStatus::Approved; });

    request.intent->approval_token = id;
    const auto passed = run();
    ASSERT_TRUE(passed);
    EXPECT_FALSE(*passed);
    EXPECT_FALSE(validation.requires_approval);
    EXPECT_FALSE(validation.valid);
    EXPECT_EQ(validation.errors, (Texts{"Category 'financial_operation' requires justification"}));

    // Spent: the same token is refused and a new request recorded.
    validation.requires_approval = true;
    // requires_approval is set again because the previous run cleared it in this shared validation
    // object.
    const auto again = run();
    ASSERT_TRUE(again && *again);
    EXPECT_EQ(recorded(), 2u);
}

// Changing the resource changes the fingerprint, so the approved token does not match. A second
// request is recorded, and the approved one stays unconsumed and usable for its own resource.
TEST_F(ApprovalStep, AnApprovalForAnotherResourceDoesNotApply) {
    const auto first = run();
    ASSERT_TRUE(first && *first);
    const std::string id = (*first)->details.as_object().find("approval_request_id")->as_string();
    approvals.write([&](auto& map) { map.at(id).status = ApprovalStatus::Approved; });
    request.intent->approval_token = id;
    request.resource = R"(API::"other")";
    const auto denied = run();
    ASSERT_TRUE(denied && *denied);
    EXPECT_EQ(recorded(), 2u);
    EXPECT_FALSE(approvals.read([&](const auto& map) { return map.at(id).consumed; }));
}

}  // namespace
}  // namespace hm::authz
