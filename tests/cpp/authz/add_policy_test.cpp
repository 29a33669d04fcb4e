/*
 * Tests that AuthzService::add_policy leaves nothing half-loaded. A store that refuses a policy
 * leaves only the earlier policies enforced. Code the Cedar parser rejects never reaches the
 * store. Text that is not UTF-8 in any field is refused with nothing loaded or stored.
 * RefusingPolicyStore delegates everything to an in-memory store, except create_policy for the ids
 * it was given.
 */
#include <gtest/gtest.h>

#include "tests/cpp/authz/service_testing.hpp"

#include "core/authz/authz_service.hpp"
#include "core/storage/in_memory_policy_store.hpp"

namespace hm::authz {
namespace {

// Stores like the in-memory store but refuses the ids it is told to.
class RefusingPolicyStore final : public storage::PolicyStore {
public:
    // Ids are matched exactly and only on create; reads, updates and deletes of the same id go
    // through.
    explicit RefusingPolicyStore(std::vector<std::string> refused) : refused_(std::move(refused)) {}

    Result<std::optional<Policy>> get_policy(std::string_view id) const override { return inner_.get_policy(id); }
    Result<std::vector<Policy>> list_policies() const override { return inner_.list_policies(); }
    Result<std::vector<Policy>> list_active_policies() const override { return inner_.list_active_policies(); }
    Result<Policy> update_policy(Policy policy) override { return inner_.update_policy(std::move(policy)); }
    Result<bool> delete_policy(std::string_view id) override { return inner_.delete_policy(id); }
    Result<Policy> create_policy(Policy policy) override {
        if (std::find(refused_.begin(), refused_.end(), policy.id) != refused_.end())
            return std::unexpected(AuthzError(ErrorKind::Database, "store unavailable"));
        return inner_.create_policy(std::move(policy));
    }

private:
    std::vector<std::string> refused_;
    storage::InMemoryPolicyStore inner_;
};

// A policy that permits only `user`, so each policy's effect can be checked through that user's
// decision.
Policy permit_for(std::string id, std::string user) {
    return testing::named_policy(std::move(id), "permit(principal == User::\"" + user + "\", action, resource);");
}

Result<AuthorizationResponse> ask(AuthzService& service, std::string user) {
    AuthorizationRequest r;
    r.principal = "User::\"" + user + "\"";
    r.action = "read";
    r.resource = "doc";
    return service.authorize(r);
}

// p3 is refused by the store after p1 and p2 were stored, so the engine must drop p3 and keep the
// other two.
TEST(AddPolicy, AStoreRefusalRollsTheEngineBack) {
    ServiceParts parts;
    parts.storage.policy_store = std::make_shared<RefusingPolicyStore>(std::vector<std::string>{"p3"});
    auto service = build_engine(parts).value();
    ASSERT_TRUE(service->add_policy(permit_for("p1", "u1")));
    ASSERT_TRUE(service->add_policy(permit_for("p2", "u2")));
    auto refused = service->add_policy(permit_for("p3", "u3"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Database error: store unavailable");

    const auto loaded = service->loaded_policies().value();
    EXPECT_EQ(loaded->find("p3"), nullptr);
    // Both the loaded records and the Cedar set are counted, so a leftover in either one would
    // show.
    EXPECT_EQ(loaded->size(), 2u);
    EXPECT_EQ(loaded->policy_set().size(), 2u);
    EXPECT_EQ(ask(*service, "u1")->decision, "Allow");
    EXPECT_EQ(ask(*service, "u2")->decision, "Allow");
    EXPECT_EQ(ask(*service, "u3")->decision, "Deny");
}

TEST(AddPolicy, AnEngineRefusalNeverReachesTheStore) {
    ServiceParts parts;
    auto service = build_engine(parts).value();
    Policy bad = permit_for("bad", "u1");
    // Truncated code fails Cedar parsing; the store count checked below stays 0, which shows the
    // engine refused first.
    bad.code = "permit(principal";
    auto refused = service->add_policy(bad);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().message().starts_with("Policy syntax error: "));
    EXPECT_EQ(parts.storage.policy_store->count_policies().value(), 0u);
}

// Text that is not UTF-8 in any field of a policy is refused before anything
// is loaded or stored, and leaves nothing behind: the policy with valid text
// then loads.
TEST(AddPolicy, TextThatIsNotUtf8LoadsNothing) {
    struct Case {
        const char* field;
        void (*spoil)(Policy&);
        const char* message;
    };
    // Each case spoils one field of a policy that otherwise loads. A null message means the Cedar
    // parser refuses the code instead; its message is then checked by prefix and by the "not valid
    // UTF-8" text.
    const Case cases[] = {
        {"id", [](Policy& p) { p.id = "p-\xFF"; }, "Invalid request: Policy id is not valid UTF-8"},
        {"name", [](Policy& p) { p.name = "caf\xC3\xA9 \xFF"; }, "Invalid request: Policy name is not valid UTF-8"},
        {"description", [](Policy& p) { p.description = "\xC0\xAF"; },
         "Invalid request: Policy description is not valid UTF-8"},
        {"metadata key", [](Policy& p) { p.metadata = json::Object{{"tags", json::Object{{"k\xFF", 1}}}}; },
         "Invalid request: Policy metadata is not valid UTF-8"},
        {"metadata string",
         [](Policy& p) { p.metadata = json::Object{{"intent_categories", json::Array{"\xED\xA0\x80"}}}; },
         "Invalid request: Policy metadata is not valid UTF-8"},
        // The Cedar parser refuses the code itself, naming where.
        {"code", [](Policy& p) { p.code = "permit(principal, action, resource) when { context.k == \"\xFF\" };"; },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ServiceParts parts;
        auto service = build_engine(parts).value();
        // The unspoiled policy carries non-ASCII text in its id and description that must still
        // load, so the refusals below come from the spoiled field alone.
        Policy policy = permit_for("p\xC3\xA9", "u1");
        policy.description = "d\xC3\xA9";
        policy.metadata = json::Object{{"intent_categories", json::Array{"data_analysis"}}};
        // A copy, so the valid original can be loaded afterwards on the same service. That load
        // proves the refusal left neither the id nor any state behind.
        Policy spoiled = policy;
        c.spoil(spoiled);

        const auto refused = service->add_policy(spoiled);
        ASSERT_FALSE(refused);
        if (c.message != nullptr) {
            EXPECT_EQ(refused.error().message(), c.message);
        } else {
            EXPECT_TRUE(refused.error().message().starts_with("Policy syntax error: ")) << refused.error().message();
            EXPECT_NE(refused.error().message().find("not valid UTF-8"), std::string::npos);
        }
        EXPECT_EQ(parts.storage.policy_store->count_policies().value(), 0u);
        EXPECT_TRUE(service->loaded_policies().value()->empty());
        EXPECT_EQ(ask(*service, "u1")->decision, "Deny");

        ASSERT_TRUE(service->add_policy(policy));
        EXPECT_EQ(parts.storage.policy_store->count_policies().value(), 1u);
        EXPECT_EQ(ask(*service, "u1")->decision, "Allow");
    }
}

}  // namespace
}  // namespace hm::authz
