/*
 * Turns each lineage payload alternative into one compact JSON object. serialize_payload opens the
 * object, std::visit calls the write_members overload that matches the held alternative, and that
 * overload writes the payload's members in a fixed order. Nested records go through write_object
 * and write_optional_object from the parts file. Members written with optional_* and
 * strings_unless_empty are left out when they are absent or empty, while plain string, number and
 * boolean members are always written. Every alternative of EventPayload needs a matching overload,
 * or the generic lambda passed to visit fails to compile. Any failure is reported only once, by
 * finish.
 */
#include "core/lineage/payload_json.hpp"

#include "core/lineage/compact_writer.hpp"
#include "core/lineage/payload_parts_json.hpp"

namespace hm::lineage {
namespace {

// The provenance is an optional enum, so it passes through enum_text only when it is set; depth is
// written every time.
void write_members(CompactWriter& w, const ExecutionStarted& p) {
    write_object(w, "principal", p.principal);
    w.optional_string("intent_category", p.intent_category);
    w.optional_string("intent_objective", p.intent_objective);
    if (p.intent_provenance) w.string("intent_provenance", enum_text(*p.intent_provenance));
    w.optional_string("goal_id", p.goal_id);
    w.optional_string("delegation_chain_id", p.delegation_chain_id);
    w.number("depth", p.depth);
}

void write_members(CompactWriter& w, const ToolCallObserved& p) {
    write_object(w, "tool", p.tool);
    write_object(w, "action", p.action);
    w.optional_string("decision", p.decision);
    w.optional_string("determining_policy", p.determining_policy);
    w.optional_string("input_summary", p.input_summary);
    w.optional_string("arg_key_summary", p.arg_key_summary);
    w.optional_number("duration_ms", p.duration_ms);
}

void write_members(CompactWriter& w, const ApiRequestObserved& p) {
    write_object(w, "resource", p.resource);
    w.string("method", p.method);
    w.string("path", p.path);
    w.optional_number("response_status", p.response_status);
    write_optional_object(w, "credential", p.credential);
    w.number("fields_scrubbed", p.fields_scrubbed);
    w.number("pii_redacted", p.pii_redacted);
    w.optional_number("duration_ms", p.duration_ms);
}

void write_members(CompactWriter& w, const PolicyDecisionMade& p) {
    w.string("principal", p.principal);
    w.string("action", p.action);
    w.string("resource", p.resource);
    w.string("decision", p.decision);
    w.optional_string("reason", p.reason);
    // An empty policy list leaves out the whole member, so no "policies_evaluated":[] appears.
    w.strings_unless_empty("policies_evaluated", p.policies_evaluated);
    w.strings_unless_empty("policies_matched", p.policies_matched);
    w.optional_string("determining_policy", p.determining_policy);
    w.optional_string("trust_state", p.trust_state);
    w.optional_string("delegation_chain_id", p.delegation_chain_id);
    w.optional_boolean("intent_aligned", p.intent_aligned);
    w.optional_number("evaluation_ms", p.evaluation_ms);
    w.optional_string("enforcement_point", p.enforcement_point);
}

void write_members(CompactWriter& w, const AgentSpawnObserved& p) {
    write_object(w, "spawned_agent", p.spawned_agent);
    write_object(w, "spawner", p.spawner);
    w.string("child_execution_id", p.child_execution_id);
    // The delegation scope is inserted as a ready-made value. The granted scope goes through
    // write_granted_scope, which can return without writing anything if its deadline is rejected.
    if (p.delegation_scope) w.value("delegation_scope", *p.delegation_scope);
    if (p.granted_scope) write_granted_scope(w, "granted_scope", *p.granted_scope);
    w.optional_string("reason", p.reason);
}

// Duration and both action counters are written even when they are zero; only the lists and the
// outcome are optional.
void write_members(CompactWriter& w, const ExecutionCompleted& p) {
    w.number("duration_ms", p.duration_ms);
    w.number("actions_taken", p.actions_taken);
    w.number("actions_denied", p.actions_denied);
    w.strings_unless_empty("tools_used", p.tools_used);
    w.optional_string("outcome", p.outcome);
    w.strings_unless_empty("scrubbing_fields_removed", p.scrubbing_fields_removed);
    w.strings_unless_empty("pii_patterns_redacted", p.pii_patterns_redacted);
}

void write_members(CompactWriter& w, const ExecutionFailed& p) {
    // Here the duration is optional, unlike the always-written duration of a completed execution.
    w.optional_number("duration_ms", p.duration_ms);
    w.string("error", p.error);
    w.optional_string("error_type", p.error_type);
    w.boolean("policy_denied", p.policy_denied);
    w.optional_string("determining_policy", p.determining_policy);
    w.strings_unless_empty("scrubbing_fields_removed", p.scrubbing_fields_removed);
    w.strings_unless_empty("pii_patterns_redacted", p.pii_patterns_redacted);
}

void write_members(CompactWriter& w, const PlanObserved& p) {
    // Uses strings and not strings_unless_empty, so no emptiness check is made for intended_tools.
    w.strings("intended_tools", p.intended_tools);
    w.string("plan_kind", enum_text(p.plan_kind));
    w.optional_string("rationale", p.rationale);
}

void write_members(CompactWriter& w, const TlsTerminateObserved& p) {
    w.string("sni", p.sni);
    w.number("port", p.port);
    w.string("backend_label", p.backend_label);
    w.string("outcome", p.outcome);
    w.optional_string("vault_request_id", p.vault_request_id);
    w.optional_string("chain_fingerprint", p.chain_fingerprint);
    w.boolean("cache_hit", p.cache_hit);
    w.optional_number("vault_sign_latency_ms", p.vault_sign_latency_ms);
    w.number("client_to_upstream_bytes", p.client_to_upstream_bytes);
    w.number("upstream_to_client_bytes", p.upstream_to_client_bytes);
    w.number("duration_ms", p.duration_ms);
    w.optional_string("passthrough_reason", p.passthrough_reason);
}

void write_members(CompactWriter& w, const TlsHandlingUnavailable& p) {
    w.optional_string("sni", p.sni);
    w.optional_number("port", p.port);
    w.optional_string("backend_label", p.backend_label);
    w.string("outcome", p.outcome);
    w.optional_string("reason", p.reason);
    w.optional_string("vault_request_id", p.vault_request_id);
}

void write_members(CompactWriter& w, const CaChainRotated& p) {
    w.string("backend_label", p.backend_label);
    w.optional_string("old_chain_fingerprint", p.old_chain_fingerprint);
    w.string("new_chain_fingerprint", p.new_chain_fingerprint);
    w.number("leaf_cache_entries_purged", p.leaf_cache_entries_purged);
}

void write_members(CompactWriter& w, const ExecutionQuarantined& p) {
    w.string("policy_id", p.policy_id);
    w.real("anomaly_score", p.anomaly_score);
    w.real("threshold", p.threshold);
    w.optional_uuid("model_version", p.model_version);
    // The features array is left out entirely when the list is empty. Each feature is a keyless
    // object inside the array, so begin_object takes no key here, unlike write_object.
    if (!p.contributing_features.empty()) {
        w.begin_array("contributing_features");
        for (const ContributingFeature& feature : p.contributing_features) {
            w.begin_object();
            write_members(w, feature);
            w.end_object();
        }
        w.end_array();
    }
    // The reason follows the features array, which keeps the declaration order of the record.
    w.string("reason", p.reason);
}

void write_members(CompactWriter& w, const ExecutionResumed& p) {
    // Both ids are required uuids; the model version above uses optional_uuid and can be missing.
    w.uuid("quarantined_event_id", p.quarantined_event_id);
    w.uuid("lifted_by", p.lifted_by);
    w.string("lift_reason", p.lift_reason);
    w.optional_string("override_policy_id", p.override_policy_id);
}

void write_members(CompactWriter& w, const LlmCallInterrupted& p) {
    w.string("method", p.method);
    w.string("host", p.host);
    w.string("path", p.path);
    w.number("bytes_sent", p.bytes_sent);
    w.number("bytes_received", p.bytes_received);
    w.number("duration_ms", p.duration_ms);
    w.string("reason", p.reason);
    w.string("disposition", enum_text(p.disposition));
}

void write_members(CompactWriter& w, const ConnectTunnelKilled& p) {
    w.string("session_id", p.session_id);
    w.string("reason", p.reason);
    w.string("killed_by", enum_text(p.killed_by));
    w.boolean("was_active", p.was_active);
}

void write_members(CompactWriter& w, const IntentInferredObserved& p) {
    w.string("intent_objective", p.intent_objective);
    w.string("intent_provenance", enum_text(p.intent_provenance));
    w.string("provider", enum_text(p.provider));
    w.string("extraction_path", p.extraction_path);
    w.number("body_bytes_inspected", p.body_bytes_inspected);
    w.boolean("pii_scrubbed", p.pii_scrubbed);
}

void write_members(CompactWriter& w, const ScopeViolationObserved& p) {
    w.uuid("parent_agent_id", p.parent_agent_id);
    w.optional_uuid("child_agent_id", p.child_agent_id);
    write_object(w, "attempted_scope", p.attempted_scope);
    write_granted_scope(w, "parent_effective_scope", p.parent_effective_scope);
    // The violations array is always opened, so an empty list writes "violations":[]. Each
    // dimension is written as a bare string element in its snake-case name.
    w.begin_array("violations");
    for (const subagent::ScopeDimension dimension : p.violations) {
        w.string_element(subagent::dimension_snake_name(dimension));
    }
    w.end_array();
    w.string("reason", p.reason);
    // The reason code is optional and is named through the sub-agent enum's own naming function,
    // not through enum_text.
    if (p.reason_code) w.string("reason_code", subagent::reason_code_name(*p.reason_code));
    w.optional_number("observed_depth", p.observed_depth);
    w.optional_number("max_delegation_depth", p.max_delegation_depth);
}

void write_members(CompactWriter& w, const UngovernedRequestObserved& p) {
    w.string("source", p.source);
    w.optional_string("source_ip", p.source_ip);
    w.optional_string("requested_action", p.requested_action);
    // The scrubbed headers are inserted whole as one value, not member by member.
    w.value("scrubbed_headers", p.scrubbed_headers);
    w.string("reason", p.reason);
    w.optional_string("details", p.details);
}

void write_members(CompactWriter& w, const AuditRecordObserved& p) {
    w.string("event_type", p.event_type);
    w.string("tenant_id", p.tenant_id);
    w.string("actor_kind", p.actor_kind);
    w.optional_uuid("actor_id", p.actor_id);
    w.string("actor_label", p.actor_label);
    w.string("source_schema", p.source_schema);
    w.optional_string("source_table", p.source_table);
    w.optional_uuid("source_row_id", p.source_row_id);
    w.string("retention_class", p.retention_class);
    // This date-time is one of the members where a serialization failure can arise; the rest of
    // the members are still written, and finish reports the failure.
    w.date_time("occurred_at", p.occurred_at);
    w.value("payload", p.payload);
}

// A single template serves every GovernanceNotice kind. All of them write the same four members,
// and the kind itself is never written.
template <EventKind Kind>
void write_members(CompactWriter& w, const GovernanceNotice<Kind>& p) {
    w.string("tenant_id", p.tenant_id);
    w.string("agent_id", p.agent_id);
    w.string("policy_id", p.policy_id);
    w.string("reason", p.reason);
}

// Writes the same four members as the notice, plus the run handle and the narrowed tools, with
// reason placed last.
void write_members(CompactWriter& w, const GovernanceScopeAttenuated& p) {
    w.string("tenant_id", p.tenant_id);
    w.string("agent_id", p.agent_id);
    w.string("policy_id", p.policy_id);
    w.string("run_handle_id", p.run_handle_id);
    w.strings("narrowed_tools", p.narrowed_tools);
    w.string("reason", p.reason);
}

void write_members(CompactWriter& w, const GovernanceSubtreeSevered& p) {
    w.string("tenant_id", p.tenant_id);
    w.string("agent_id", p.agent_id);
    w.string("policy_id", p.policy_id);
    w.optional_string("root_run_handle_id", p.root_run_handle_id);
    w.boolean("severed", p.severed);
    w.number("descendants_severed", p.descendants_severed);
    w.optional_string("failure", p.failure);
    w.string("reason", p.reason);
}

void write_members(CompactWriter& w, const RunUnattributedObserved& p) {
    w.string("tenant_id", p.tenant_id);
    w.string("agent_id", p.agent_id);
    w.optional_string("session_id", p.session_id);
    w.strings("application_ids", p.application_ids);
    w.boolean("subject_bound", p.subject_bound);
    w.string("mode", enum_text(p.mode));
    w.string("reason", p.reason);
}

void write_members(CompactWriter& w, const ExternalEnforcementObserved& p) {
    write_object(w, "source", p.source);
    write_object(w, "correlation", p.correlation);
    // The OCSF fields are written through map, not as a nested record.
    w.map("ocsf", p.ocsf);
    write_object(w, "normalized", p.normalized);
    write_object(w, "evidence", p.evidence);
    write_object(w, "ingest", p.ingest);
}

void write_members(CompactWriter& w, const ExternalIngestGapObserved& p) {
    w.string("source_id", p.source_id);
    write_object(w, "window", p.window);
    // The two trailing counters of this record are left out when they are zero (see the parts
    // writer).
    write_object(w, "dropped_by_reason", p.dropped_by_reason);
    w.optional_string("first_source_event_id", p.first_source_event_id);
    w.optional_string("last_source_event_id", p.last_source_event_id);
    w.number("ingest_version", p.ingest_version);
}

}  // namespace

// The writer appends to `out`, and the single begin/end pair wraps every member. The write calls
// are not checked one by one; finish is where any recorded failure comes out.
Result<void> serialize_payload(const EventPayload& payload, std::string& out) {
    CompactWriter w(out);
    w.begin_object();
    std::visit([&w](const auto& record) { write_members(w, record); }, payload);
    w.end_object();
    return w.finish();
}

Result<std::string> payload_json(const EventPayload& payload) {
    std::string out;
    // The reserve is only a first allocation; longer payloads grow the string as usual.
    out.reserve(128);
    // On failure the error is moved out, and the partly written text is thrown away along with the
    // local string.
    if (auto written = serialize_payload(payload, out); !written) return std::unexpected(std::move(written.error()));
    return out;
}

}  // namespace hm::lineage
