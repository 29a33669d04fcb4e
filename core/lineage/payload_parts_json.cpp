/*
 * Writes the members of each nested lineage record, and the lineage forms of the sub-agent scopes,
 * onto a CompactWriter; write_object in the header opens and closes the enclosing object. Each
 * function writes its keys in a fixed order: required fields every time, optional fields and
 * optional nested records only when they are present. Two records add logic of their own: the
 * enforcement source writes a constant kind, and the dropped counters leave out two fields when
 * they are zero. The scopes are converted whole by resource_matchers_to_json and
 * granted_scope_to_json and then inserted with value.
 */
#include "core/lineage/payload_parts_json.hpp"

#include "core/models/resource_matcher.hpp"
#include "core/subagent_attenuation/scope_json_write.hpp"

namespace hm::lineage {

void write_members(CompactWriter& w, const PrincipalRef& ref) {
    w.string("principal_type", ref.principal_type);
    w.string("id", ref.id);
    w.optional_string("idp", ref.idp);
    w.optional_string("role", ref.role);
    w.optional_string("slug", ref.slug);
    w.optional_string("name", ref.name);
}

void write_members(CompactWriter& w, const ResourceRef& ref) {
    w.string("resource_type", ref.resource_type);
    w.string("identifier", ref.identifier);
    w.optional_string("server_id", ref.server_id);
    w.optional_string("endpoint", ref.endpoint);
}

void write_members(CompactWriter& w, const ToolCallAction& action) {
    w.string("action", action.action);
    w.optional_string("http_method", action.http_method);
}

void write_members(CompactWriter& w, const CredentialRef& credential) {
    w.optional_string("sct_id", credential.sct_id);
    w.string("secret_ref", credential.secret_ref);
    w.optional_string("backend", credential.backend);
    w.optional_string("yorv_decision_id", credential.yorv_decision_id);
    w.optional_string("vesk_decision_id", credential.vesk_decision_id);
}

void write_members(CompactWriter& w, const ContributingFeature& feature) {
    w.string("name", feature.name);
    w.real("value", feature.value);
    w.real("baseline_median", feature.baseline_median);
    w.real("baseline_p95", feature.baseline_p95);
    w.real("contribution", feature.contribution);
}

void write_members(CompactWriter& w, const EnforcementSource& source) {
    w.string("source_id", source.source_id);
    // The kind is a fixed text with no member in the record. It is written between source_id and
    // display_name_at_ingest.
    w.string("kind", "varnok");
    w.string("display_name_at_ingest", source.display_name_at_ingest);
    w.string("workload_kind", source.workload_kind);
}

void write_members(CompactWriter& w, const LabelsSeen& labels) {
    w.optional_string("tenant", labels.tenant);
    w.optional_string("agent", labels.agent);
    w.optional_string("application", labels.application);
    w.optional_string("launch_id", labels.launch_id);
}

void write_members(CompactWriter& w, const Correlation& correlation) {
    w.string("mode", enum_text(correlation.mode));
    w.optional_string("workload_id", correlation.workload_id);
    w.optional_string("asserted_execution_id", correlation.asserted_execution_id);
    // The labels are a nested object that is written only when it is present.
    write_optional_object(w, "labels_seen", correlation.labels_seen);
}

void write_members(CompactWriter& w, const EnforcementTarget& target) {
    w.optional_string("host", target.host);
    // The port is an optional 16-bit number, written only when it is set.
    w.optional_number("port", target.port);
    w.optional_string("method", target.method);
    w.optional_string("path", target.path);
    w.optional_string("mcp_tool", target.mcp_tool);
}

void write_members(CompactWriter& w, const NormalizedFinding& finding) {
    w.string("category", enum_text(finding.category));
    w.string("verdict", enum_text(finding.verdict));
    w.optional_string("engine", finding.engine);
    w.optional_string("policy_name", finding.policy_name);
    // The target nested object is written only when the finding has a target.
    write_optional_object(w, "target", finding.target);
}

void write_members(CompactWriter& w, const SourceSignature& signature) {
    w.string("alg", signature.alg);
    w.string("kid", signature.kid);
    w.string("sig", signature.sig);
}

void write_members(CompactWriter& w, const Evidence& evidence) {
    w.string("format", enum_text(evidence.format));
    w.string("raw_sha256", evidence.raw_sha256);
    w.optional_string("raw", evidence.raw);
    write_optional_object(w, "source_signature", evidence.source_signature);
    w.string("source_event_id", evidence.source_event_id);
    // Both instants go through date_time, where an instant that names no time of day can make
    // serialization fail.
    w.date_time("observed_at", evidence.observed_at);
    w.date_time("received_at", evidence.received_at);
}

void write_members(CompactWriter& w, const IngestMetadata& ingest) {
    w.number("ingest_version", ingest.ingest_version);
    w.string("quota_state", enum_text(ingest.quota_state));
}

void write_members(CompactWriter& w, const IngestWindow& window) {
    w.date_time("start", window.start);
    w.date_time("end", window.end);
}

// Example: quota=3 with all other counters zero writes
// {"quota":3,"queue_full":0,"validation":0,"source_reported_loss":0,"stream_out_of_range":0}, with
// no dead_letter and no workload_unwatched.
void write_members(CompactWriter& w, const DroppedByReason& dropped) {
    w.number("quota", dropped.quota);
    w.number("queue_full", dropped.queue_full);
    w.number("validation", dropped.validation);
    w.number("source_reported_loss", dropped.source_reported_loss);
    w.number("stream_out_of_range", dropped.stream_out_of_range);
    // Unlike the five counters above, these two are left out when zero.
    if (dropped.dead_letter != 0) w.number("dead_letter", dropped.dead_letter);
    if (dropped.workload_unwatched != 0) w.number("workload_unwatched", dropped.workload_unwatched);
}

void write_members(CompactWriter& w, const subagent::RequestedScope& scope) {
    w.strings("allowed_tools", scope.allowed_tools);
    // The resource matchers are converted to JSON as a whole and then inserted as a single value.
    w.value("allowed_resources", resource_matchers_to_json(scope.allowed_resources));
    w.strings("allowed_intents", scope.allowed_intents);
    // The depth and the time budget are always written, even when they are zero.
    w.number("max_depth", scope.max_depth);
    w.number("time_budget_seconds", scope.time_budget_seconds);
}

void write_granted_scope(CompactWriter& w, std::string_view key, const subagent::GrantedScope& scope) {
    // Only a scope that has a deadline is checked. If require_writable rejects the deadline, the
    // function returns before writing the key, so no partial member is left behind.
    if (scope.deadline && !w.require_writable(*scope.deadline)) return;
    // The whole granted scope is built by granted_scope_to_json and inserted under `key` as one
    // value.
    w.value(key, subagent::granted_scope_to_json(scope));
}

}  // namespace hm::lineage
