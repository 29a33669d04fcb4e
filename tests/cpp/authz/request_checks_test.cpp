#include "core/authz/request_checks.hpp"

#include <gtest/gtest.h>

#include "core/authz/principal.hpp"

namespace hm::authz {
namespace {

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
    for (const Case& c : cases) {
        EXPECT_EQ(agent_uid_checked(c.text), c.uid) << c.text;
        EXPECT_EQ(is_agent_principal(c.text), c.agent) << c.text;
    }
}

AuthorizationRequest request(json::Value context = {}) {
    AuthorizationRequest r;
    r.principal = " ";
    r.action = "read";
    r.resource = "doc";
    r.context = std::move(context);
    return r;
}

TEST(RequestChecks, FirstRefusalWins) {
    auto message = [](const AuthorizationRequest& r) {
        auto checked = check_request(r);
        return checked ? std::string("pass") : checked.error().message();
    };
    EXPECT_EQ(message(request()), "pass");

    AuthorizationRequest empty_action = request();
    empty_action.action.clear();
    empty_action.enforcement_point = json::Value();
    EXPECT_EQ(message(empty_action), "Invalid request: Action cannot be empty");

    AuthorizationRequest both = request(json::Object{{"enforcement_point", "x"}});
    both.enforcement_point = json::Value();
    EXPECT_EQ(message(both), "Forbidden: enforcement_point_not_caller_settable");
    EXPECT_EQ(message(request(json::Object{{"enforcement_point", nullptr}})),
              "Forbidden: enforcement_point_not_caller_settable");
    EXPECT_EQ(message(request(json::Object{{"delegation_chain", json::Array{}}})),
              "Invalid request: context.delegation_chain is not accepted: delegation is derived by the server");
    EXPECT_EQ(message(request(json::Object{{"delegation_chain", nullptr}})), "pass");
    EXPECT_EQ(message(request(json::Array{json::Object{{"enforcement_point", 1}}})), "pass");
}

}  // namespace
}  // namespace hm::authz
