/*
 * Tests deny_response, which builds a Deny AuthorizationResponse from the request, a start time, a
 * reason, a trust-state text and a denial code.
 */
#include "core/authz/deny_response.hpp"

#include <gtest/gtest.h>

#include "core/json/write.hpp"

namespace hm::authz {
namespace {

TEST(DenyResponse, CarriesTheDenialAndNoExecutionId) {
    AuthorizationRequest request;
    request.principal = R"(Agent::"a")";
    request.action = "read";
    request.resource = "doc";
    request.execution_id = "exec-1";
    request.request_id = "r-1";
    // The execution_id "exec-1" is not carried into the response. The trust state and code appear
    // in details as agent_trust_state and denial_reason, after principal, action and resource.
    const auto response = deny_response(request, std::chrono::steady_clock::now(), "why", "quarantined", "code_x");
    ASSERT_TRUE(response);
    EXPECT_EQ(response->decision, "Deny");
    EXPECT_EQ(response->reason, "why");
    EXPECT_EQ(response->request_id, "r-1");
    EXPECT_FALSE(response->execution_id);
    EXPECT_FALSE(response->intent_validation);
    EXPECT_FALSE(response->error);
    EXPECT_EQ(json::to_string(response->details),
              R"({"principal":"Agent::\"a\"","action":"read","resource":"doc","agent_trust_state":"quarantined",)"
              R"("evaluation_time_ms":0,"denial_reason":"code_x"})");
}

TEST(DenyResponse, FreshRequestIdsAndAClockThatWentBack) {
    AuthorizationRequest request;
    const auto future = std::chrono::steady_clock::now() + std::chrono::hours(1);
    // A start time one hour ahead makes the elapsed time negative. evaluation_time_ms is expected
    // to clamp it to 0.
    const auto first = deny_response(request, future, "r", "t", "c");
    const auto second = deny_response(request, future, "r", "t", "c");
    ASSERT_TRUE(first && second);
    // The request has no request_id, so each call must produce a fresh one. Its 36 characters fit
    // the hyphenated UUID text form.
    EXPECT_NE(first->request_id, second->request_id);
    EXPECT_EQ(first->request_id.size(), 36u);
    EXPECT_EQ(first->details.as_object().find("evaluation_time_ms")->as_u64(), 0u);
}

}  // namespace
}  // namespace hm::authz
