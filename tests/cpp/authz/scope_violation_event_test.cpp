/*
 * Tests scope_violation_event, which builds a lineage event from a run handle and a
 * ScopeViolation. The cases check how the reason is cleaned and cut, that the agent and tenant
 * come from the handle, and that a tenant passed by the caller replaces the handle's tenant.
 */
#include "core/authz/scope_violation_event.hpp"

#include <gtest/gtest.h>

namespace hm::authz {
namespace {

const lineage::ScopeViolationObserved& payload_of(const lineage::LineageEvent& event) {
    return std::get<lineage::ScopeViolationObserved>(event.payload);
}

// Removed bytes are dropped, and a reason left empty becomes scope_violation_observed. A reason of
// 600 bytes is cut to 512. When a two-byte character would cross the 512-byte limit, it is dropped
// whole, which leaves 511 bytes.
TEST(ScopeViolationEvent, ReasonIsCutAndCleaned) {
    subagent::RunHandle handle;
    handle.agent_id = *Uuid::parse("22222222-2222-4222-8222-222222222222");
    handle.parent_agent_id = *Uuid::parse("11111111-1111-4111-8111-111111111111");
    handle.tenant_id = "handle-tenant";
    struct Case {
        std::string reason;
        std::string recorded;
    };
    const Case cases[] = {
        {"\x01\x02\n\t\xC2\x85", "scope_violation_observed"},
        {"tool\nsh\x7F" "ell\xC2\x9F!", "toolshell!"},
        {std::string(600, 'x'), std::string(512, 'x')},
        {std::string(511, 'x') + "\xC3\xA9", std::string(511, 'x')},
    };
    for (const Case& c : cases) {
        const subagent::ScopeViolation violation({subagent::ScopeDimension::AllowedTools}, c.reason);
        auto event = scope_violation_event(handle, {}, violation, std::nullopt, "exec-1");
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(payload_of(*event).reason, c.recorded);
        EXPECT_EQ(event->tenant_id, "handle-tenant");
        EXPECT_EQ(event->agent_id, "22222222-2222-4222-8222-222222222222");
        EXPECT_EQ(*event->metadata, (json::Object{{"source", "hm-vesk.spawn_handler"}}));
    }
    const subagent::ScopeViolation violation({subagent::ScopeDimension::TimeBudget}, "late");
    // A tenant passed as the fourth argument replaces the handle's own tenant_id.
    EXPECT_EQ(scope_violation_event(handle, {}, violation, "ctx-tenant", "exec-1")->tenant_id, "ctx-tenant");
}

}  // namespace
}  // namespace hm::authz
