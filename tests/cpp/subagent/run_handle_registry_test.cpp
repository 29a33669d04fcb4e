/*
 * Tests RunHandleRegistry's bookkeeping. It covers how a lookup chooses among Live, Invalidated,
 * Unavailable and NotFound, and that the first invalidation record is kept. It checks the owner
 * captured when a handle is invalidated, the reasons for refusing a registration, which agents
 * count as registered subagents, root roles and the ready flag, and the text of each invalidation
 * reason. Registries take their time from a test clock, so recorded invalidation instants can be
 * compared exactly.
 */
#include "core/subagent_attenuation/run_handle_registry.hpp"

#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/cpp/subagent/run_tree_support.hpp"

namespace hm::subagent {
namespace {

using namespace testing;
using storage::testing::at;
using storage::testing::TestClock;
using Lookup = RunHandleLookup;

// The clock is declared before the registry so it is constructed first; the registry is built from
// clock.clock(), and its timestamps follow advance_seconds.
class RunHandleRegistryTest : public ::testing::Test {
protected:
    TestClock clock{at("2030-01-01T00:00:00Z")};
    RunHandleRegistry registry{clock.clock()};
};

// Invalidated wins over everything, including a mark of unavailability. A mark of unavailability
// wins over Live. An incomplete registry only turns an unknown id into Unavailable and leaves a
// live handle live. lookup_handle and resolve_run_handle must give the same answer in every case.
TEST_F(RunHandleRegistryTest, LookupPrecedence) {
    const Instant t0 = clock.now();
    const Lookup live{Lookup::Live{make_handle({.n = 1, .parent = 1})}};
    // The clock is never advanced in this test, so every kill in the cases records exactly t0.
    const Lookup invalidated{Lookup::Invalidated{{InvalidationReason::OperatorKill, t0}}};
    const Lookup unavailable{Lookup::Unavailable{}};
    const Lookup not_found{Lookup::NotFound{}};

    struct Case {
        const char* name;
        std::function<void(RunHandleRegistry&)> setup;
        Lookup expected;
    };
    const auto live_handle = [](RunHandleRegistry& r) { add(r, {.n = 1, .parent = 1}); };
    const auto kill = [](RunHandleRegistry& r) { r.invalidate_handle(handle_id(1), InvalidationReason::OperatorKill); };
    const auto mark = [](RunHandleRegistry& r) { r.mark_unavailable(handle_id(1)); };
    const auto incomplete = [](RunHandleRegistry& r) { r.set_incomplete(true); };
    const Case cases[] = {
        {"live", live_handle, live},
        {"unknown", [](RunHandleRegistry&) {}, not_found},
        {"unknown in an incomplete registry", incomplete, unavailable},
        {"live in an incomplete registry", [&](auto& r) { live_handle(r); incomplete(r); }, live},
        {"invalidated after being live", [&](auto& r) { live_handle(r); kill(r); }, invalidated},
        {"invalidated without ever being live", kill, invalidated},
        {"invalidated in an incomplete registry", [&](auto& r) { incomplete(r); kill(r); }, invalidated},
        {"marked unavailable beats live", [&](auto& r) { live_handle(r); mark(r); }, unavailable},
        {"invalidated beats marked unavailable", [&](auto& r) { mark(r); kill(r); }, invalidated},
        {"marked unavailable, never known", mark, unavailable},
    };
    // Each case gets its own registry on the shared fixture clock, so the table order cannot leak
    // state between cases.
    for (const Case& c : cases) {
        RunHandleRegistry r(clock.clock());
        c.setup(r);
        EXPECT_EQ(r.lookup_handle(handle_id(1)), c.expected) << c.name;
        EXPECT_EQ(r.resolve_run_handle(handle_id(1)), c.expected) << c.name;
    }
}

// The second invalidation, made 30 seconds later with another reason, is ignored. The record still
// holds the first reason and the first instant.
TEST_F(RunHandleRegistryTest, FirstInvalidationRecordStays) {
    add(registry, {.n = 1, .parent = 1});
    const Instant first = clock.now();
    registry.invalidate_handle(handle_id(1), InvalidationReason::OutOfScopeToolCall);
    clock.advance_seconds(30);
    registry.invalidate_handle(handle_id(1), InvalidationReason::SeverSubtree);

    const Lookup found = registry.lookup_handle(handle_id(1));
    ASSERT_NE(found.invalidated(), nullptr);
    EXPECT_EQ(*found.invalidated(), (InvalidationRecord{InvalidationReason::OutOfScopeToolCall, first}));
    EXPECT_FALSE(registry.is_live(handle_id(1)));
}

// When invalidating, the registry takes the owner's tenant from tenant_uuid if set, even when the
// text is not a uuid. Otherwise it parses tenant_id as a uuid, which also accepts the braced form.
// If neither reads, it records no owner, but the handle is still invalidated.
TEST_F(RunHandleRegistryTest, InvalidationRecordsTheOwnerWhenTheTenantReads) {
    struct Case {
        const char* name;
        std::string tenant_text;
        std::optional<Uuid> tenant_uuid;
        std::optional<HandleOwner> expected;
    };
    const Uuid tenant = uuid(IdKind::Tenant, 7);
    // Wraps the uuid's string form in braces, for example "{…}", to check that the parser accepts
    // that spelling.
    std::string braced = tenant.to_string();
    braced.insert(braced.begin(), '{');
    braced.push_back('}');
    const Case cases[] = {
        {"tenant uuid wins over the text", "not-a-uuid", tenant, HandleOwner{tenant, agent_id(1)}},
        {"tenant text in braced form", braced, std::nullopt, HandleOwner{tenant, agent_id(1)}},
        {"no readable tenant", "acme", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        RunHandleRegistry r(clock.clock());
        RunHandle h = make_handle({.n = 1, .parent = 1});
        h.tenant_id = c.tenant_text;
        h.tenant_uuid = c.tenant_uuid;
        ASSERT_TRUE(r.register_handle(h).has_value());
        r.invalidate_handle(handle_id(1), InvalidationReason::TimeBudgetExceeded);
        // The owner pairs the tenant read above with agent 1.
        EXPECT_EQ(r.invalidated_owner(handle_id(1)), c.expected) << c.name;
        EXPECT_TRUE(r.is_invalidated(handle_id(1))) << c.name;
    }
}

// An id invalidated without ever being registered had no handle to read a tenant from, so no owner
// is recorded.
TEST_F(RunHandleRegistryTest, NeverLiveIdHasNoOwner) {
    registry.invalidate_handle(handle_id(1), InvalidationReason::OperatorKill);
    EXPECT_EQ(registry.invalidated_owner(handle_id(1)), std::nullopt);
}

// A second registration of a live id is refused and the first scope stays. A registration of an
// invalidated id is refused and its original reason stays. A child of an invalidated parent is
// refused and left invalidated with ParentHandleInvalidated. A parent id the registry has never
// seen does not cause a refusal.
TEST_F(RunHandleRegistryTest, RegistrationRefusals) {
    add(registry, {.n = 1, .parent = 1, .granted = scope({"read"})});
    EXPECT_EQ(registry.register_handle(make_handle({.n = 1, .parent = 1, .granted = scope({"write"})})),
              std::unexpected(RegisterRefusal::AlreadyLive));
    EXPECT_EQ(registry.live_scope(handle_id(1)), scope({"read"})) << "the first registration stays";

    registry.invalidate_handle(handle_id(1), InvalidationReason::OperatorKill);
    EXPECT_EQ(registry.register_handle(make_handle({.n = 1, .parent = 1})),
              std::unexpected(RegisterRefusal::AlreadyInvalidated));
    EXPECT_FALSE(registry.is_live(handle_id(1))) << "an invalidated id never comes back";
    EXPECT_EQ(registry.lookup_handle(handle_id(1)).invalidated()->reason, InvalidationReason::OperatorKill);

    // Spawning under a dead run leaves the new handle dead too.
    EXPECT_EQ(registry.register_handle(make_handle({.n = 2, .parent = 1})),
              std::unexpected(RegisterRefusal::ParentInvalidated));
    EXPECT_FALSE(registry.is_live(handle_id(2)));
    EXPECT_EQ(registry.lookup_handle(handle_id(2)).invalidated()->reason,
              InvalidationReason::ParentHandleInvalidated);

    // A parent the registry never heard of is no reason to refuse.
    EXPECT_TRUE(registry.register_handle(make_handle({.n = 3, .parent = 99})).has_value());
}

// An agent counts as registered if it holds a live handle, if its only handle was invalidated, or
// if it was added through add_known_subagent. An agent that none of these covers does not count.
TEST_F(RunHandleRegistryTest, RegisteredSubagents) {
    add(registry, {.n = 1, .parent = 1});
    add(registry, {.n = 2, .parent = 1});
    registry.invalidate_handle(handle_id(2), InvalidationReason::OperatorKill);
    registry.add_known_subagent(agent_id(5));

    EXPECT_TRUE(registry.is_registered_subagent(agent_id(1))) << "holds a live handle";
    EXPECT_TRUE(registry.is_registered_subagent(agent_id(2))) << "its only run ended: still has to present one";
    EXPECT_TRUE(registry.is_registered_subagent(agent_id(5))) << "known without a handle";
    EXPECT_FALSE(registry.is_registered_subagent(agent_id(6)));
}

// The root role comes from the role given at registration. The ready flag starts false and changes
// only through set_ready.
TEST_F(RunHandleRegistryTest, RootsAndReadiness) {
    add(registry, {.n = 1, .parent = 1, .role = RunHandleRole::Root});
    add(registry, {.n = 2, .parent = 1});
    EXPECT_TRUE(registry.is_root_handle(handle_id(1)));
    EXPECT_FALSE(registry.is_root_handle(handle_id(2)));

    EXPECT_FALSE(registry.ready()) << "not ready until whoever fills it says so";
    registry.set_ready(true);
    EXPECT_TRUE(registry.ready());
}

// as_str and the stream operator must produce the same snake_case text for every reason listed.
TEST(InvalidationReasonText, EveryReasonHasItsText) {
    const std::pair<InvalidationReason, std::string_view> cases[] = {
        {InvalidationReason::ScopeAttenuationViolation, "scope_attenuation_violation"},
        {InvalidationReason::OutOfScopeToolCall, "out_of_scope_tool_call"},
        {InvalidationReason::TimeBudgetExceeded, "time_budget_exceeded"},
        {InvalidationReason::ParentHandleInvalidated, "parent_handle_invalidated"},
        {InvalidationReason::CrossTenantSpawnForbidden, "cross_tenant_spawn_forbidden"},
        {InvalidationReason::OperatorKill, "operator_kill"},
        {InvalidationReason::SeverSubtree, "sever_subtree"},
    };
    for (const auto& [reason, text] : cases) {
        EXPECT_EQ(as_str(reason), text);
        std::ostringstream shown;
        shown << reason;
        EXPECT_EQ(shown.str(), text);
    }
}

}  // namespace
}  // namespace hm::subagent
