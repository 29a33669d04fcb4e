#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/cpp/authz/service_testing.hpp"

#include "core/authz/authz_service.hpp"
#include "core/json/parse.hpp"

namespace hm::authz {
namespace {

using Texts = std::vector<std::string>;

struct Listed {
    Texts reasons;     // "id: reason" of each policy result, in the answer's order
    Texts applicable;  // the ids of the results that decided
};

Listed listed(const AuthorizationResponse& response) {
    const auto parsed = json::parse(to_json_text(response));
    EXPECT_TRUE(parsed.has_value());
    Listed out;
    if (!parsed) return out;
    const json::Value* results = parsed->if_object()->find("details")->if_object()->find("policy_results");
    for (const json::Value& result : *results->if_array()) {
        const json::Object& member = *result.if_object();
        const std::string& id = *member.find("policy_id")->if_string();
        out.reasons.push_back(id + ": " + *member.find("reason")->if_string());
        if (*member.find("applicable") == json::Value(true)) out.applicable.push_back(id);
    }
    return out;
}

AuthorizationRequest read(std::string resource, json::Value context = json::Object{}) {
    AuthorizationRequest r;
    r.principal = R"(User::"u1")";
    r.action = "read";
    r.resource = std::move(resource);
    r.context = std::move(context);
    return r;
}

// A forbid on one resource, a permit on another whose key sorts next to it,
// and a permit on every resource, loaded in one batch so that one publish
// files both keyed policies in the scope index together. A request for the
// forbidden resource must find its forbid among the candidates.
TEST(PolicyEvaluation, AForbidOnOneResourceHoldsBesideAPermitOnANeighbouringKey) {
    struct Case {
        const char* what;
        const char* forbidden;
        const char* permitted;
    };
    const Case cases[] = {
        // "Doc" < "Document" as types, though "Docz" > "Documenta" as text.
        {"one type a prefix of the other", R"(Document::"a")", R"(Doc::"z")"},
        // Both keys begin with the same eight bytes ("Document"): only the
        // full text orders them.
        {"keys tied on their first eight bytes", R"(Document::"zeta")", R"(Document::"alpha")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto service = build_engine().value();
        ASSERT_TRUE(service->add_policy(
            testing::named_policy("f", std::string("forbid(principal, action, resource == ") + c.forbidden + ");")));
        ASSERT_TRUE(service->add_policy(
            testing::named_policy("p", std::string("permit(principal, action, resource == ") + c.permitted + ");")));
        ASSERT_TRUE(service->add_policy(testing::named_policy("any", "permit(principal, action, resource);")));

        const auto response = service->authorize(read(c.forbidden));
        ASSERT_TRUE(response) << response.error().message();
        EXPECT_EQ(response->decision, "Deny");
        EXPECT_EQ(listed(*response).applicable, Texts{"f"});
    }
}

// Permits gated on context keys are selected by the keys the context holds,
// whether the few numbered keys are each looked for among the members or
// many are found through the key table: a selected permit is listed as
// evaluated, and none shows up only because Cedar found it decisive.
TEST(PolicyEvaluation, PermitsGatedOnContextKeysAreSelectedByTheKeysHeld) {
    struct Case {
        int permits;  // p0..p{n-1}, pi gated on context.ki
        Texts held;
        Texts expected;
    };
    const Case cases[] = {
        // Two numbered keys: each looked for among the context's members.
        {2, {"k1"}, {"p1: Policy evaluated"}},
        // Ten, against seven members and more (the server adds its own):
        // found through the table.
        {10,
         {"k9", "k0", "k2", "k3", "k5", "k6", "k8"},
         {"p0: Policy evaluated", "p2: Policy evaluated", "p3: Policy evaluated", "p5: Policy evaluated",
          "p6: Policy evaluated", "p8: Policy evaluated", "p9: Policy evaluated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.permits);
        auto service = build_engine().value();
        for (int i = 0; i < c.permits; ++i) {
            const std::string n = std::to_string(i);
            ASSERT_TRUE(service->add_policy(
                testing::named_policy("p" + n, "permit(principal, action, resource) when { context.k" + n + " };")));
        }
        json::Object context;
        for (const std::string& key : c.held) context.append_unique(key, json::Value(true));
        const auto response = service->authorize(read(R"(Document::"d")", std::move(context)));
        ASSERT_TRUE(response) << response.error().message();
        EXPECT_EQ(response->decision, "Allow");
        EXPECT_EQ(listed(*response).reasons, c.expected);
    }
}

}  // namespace
}  // namespace hm::authz
