// Kind names: the only way a kind is named outside the record.
#include "core/lineage/event_kind.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace hm::lineage {
namespace {

// Walks every kind by its numeric value, so the list below must follow the declaration order of
// EventKind exactly. If a kind is added and the list is not extended, the fixed-size array leaves
// the trailing entries empty and those values fail.
TEST(EventKind, EveryValueHasItsName) {
    // The array is sized by kEventKindCount, so it holds 27 names here, the same count the lineage
    // tests report as the first unknown value.
    constexpr std::array<std::string_view, kEventKindCount> expected = {
        "execution_started",           "tool_call_observed",          "api_request_observed",
        "policy_decision_made",        "agent_spawn_observed",        "execution_completed",
        "execution_failed",            "plan_observed",               "tls_terminate_observed",
        "tls_handling_unavailable",    "ca_chain_rotated",            "execution_quarantined",
        "execution_resumed",           "llm_call_interrupted",        "connect_tunnel_killed",
        "intent_inferred_observed",    "scope_violation_observed",    "ungoverned_request_observed",
        "audit_record_observed",       "agent_trust_revoke_requested", "governance_escalation_raised",
        "governance_policy_observed",  "governance_scope_attenuated", "governance_subtree_severed",
        "run_unattributed_observed",   "external_enforcement_observed", "external_ingest_gap_observed",
    };
    for (std::size_t value = 0; value < kEventKindCount; ++value) {
        // The value is streamed into the failure message, so a mismatch names the offending
        // position and not just the two strings.
        EXPECT_EQ(event_kind_name(static_cast<EventKind>(value)), expected[value]) << "value " << value;
    }
    // These checks tie named enumerators to their text, independent of the index loop above.
    EXPECT_EQ(event_kind_name(EventKind::ExecutionFailed), "execution_failed");
    EXPECT_EQ(event_kind_name(EventKind::CaChainRotated), "ca_chain_rotated");
}

// Any value past the last kind gets an empty name instead of a failure. This covers both the value
// just past the end (kEventKindCount) and one far outside the range.
TEST(EventKind, ValueOutsideTheKindsHasNoName) {
    EXPECT_EQ(event_kind_name(static_cast<EventKind>(kEventKindCount)), "");
    EXPECT_EQ(event_kind_name(static_cast<EventKind>(255)), "");
}

}  // namespace
}  // namespace hm::lineage
