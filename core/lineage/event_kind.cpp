/*
 * Maps each EventKind to its wire name through a table whose order must follow the enum's values,
 * since a kind's numeric value is used directly as the index of its name.
 */
#include "core/lineage/event_kind.hpp"

#include <array>

namespace hm::lineage {
namespace {

// Indexed by EventKind.
constexpr std::array<std::string_view, kEventKindCount> kNames = {
    "execution_started",
    "tool_call_observed",
    "api_request_observed",
    "policy_decision_made",
    "agent_spawn_observed",
    "execution_completed",
    "execution_failed",
    "plan_observed",
    "tls_terminate_observed",
    "tls_handling_unavailable",
    "ca_chain_rotated",
    "execution_quarantined",
    "execution_resumed",
    "llm_call_interrupted",
    "connect_tunnel_killed",
    "intent_inferred_observed",
    "scope_violation_observed",
    "ungoverned_request_observed",
    "audit_record_observed",
    "agent_trust_revoke_requested",
    "governance_escalation_raised",
    "governance_policy_observed",
    "governance_scope_attenuated",
    "governance_subtree_severed",
    "run_unattributed_observed",
    "external_enforcement_observed",
    "external_ingest_gap_observed",
};

}  // namespace

std::string_view event_kind_name(EventKind kind) noexcept {
    const auto index = static_cast<std::size_t>(kind);
    // A value outside the 27 kinds, such as 27 or 255 cast into EventKind, falls past the end of
    // the table and yields an empty view instead of indexing beyond it.
    return index < kNames.size() ? kNames[index] : std::string_view{};
}

}  // namespace hm::lineage
