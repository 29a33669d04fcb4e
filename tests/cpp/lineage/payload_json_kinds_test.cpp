// One payload of every kind written byte for byte, most with every member
// present so that each key, its order and its value form are pinned down.
#include "core/lineage/payload_json.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "payload_fixtures.hpp"

namespace hm::lineage {
namespace {

using testing::at;
using testing::kUuidA;
using testing::kUuidB;
using testing::uuid;
using subagent::ScopeDimension;

// name is the expected kind name and expected is the exact JSON for the payload.
struct Row {
    const char* name;
    EventPayload payload;
    std::string expected;
};

// A write error is folded into a string, so a failing row shows the error message in the
// comparison instead of stopping the test. Every expected text starts with '{', so the "error: "
// prefix can never match one.
std::string written(const EventPayload& payload) {
    auto text = payload_json(payload);
    return text ? *text : "error: " + text.error().message();
}

// There is one row per kind, in enum order. Inside each expected text, keys appear in the
// payload's member order, which is what the byte-for-byte comparison pins down.
std::vector<Row> rows() {
    std::vector<Row> rows;
    // The principal is written as a nested object with its six members in declaration order.
    // IntentProvenance::Declared becomes lower-case "declared", and depth is a bare integer.
    rows.push_back({"execution_started",
                    ExecutionStarted{.principal = {.principal_type = "user", .id = "u-1", .idp = "okta",
                                                   .role = "admin", .slug = "ada", .name = "Ada"},
                                     .intent_category = "research",
                                     .intent_objective = "summarise",
                                     .intent_provenance = IntentProvenance::Declared,
                                     .goal_id = "g-1",
                                     .delegation_chain_id = "dc-1",
                                     .depth = 2},
                    R"({"principal":{"principal_type":"user","id":"u-1","idp":"okta","role":"admin","slug":"ada",)"
                    R"("name":"Ada"},"intent_category":"research","intent_objective":"summarise",)"
                    R"("intent_provenance":"declared","goal_id":"g-1","delegation_chain_id":"dc-1","depth":2})"});
    // The tool and action structs each become nested objects. The decision text is copied verbatim
    // as "Allow", unlike enum members, which are rewritten in lower case.
    rows.push_back({"tool_call_observed",
                    ToolCallObserved{.tool = {.resource_type = "mcp_tool", .identifier = "search",
                                              .server_id = "srv-1", .endpoint = "/mcp"},
                                     .action = {.action = "call", .http_method = "POST"},
                                     .decision = "Allow",
                                     .determining_policy = "p-1",
                                     .input_summary = "q=cats",
                                     .arg_key_summary = "q",
                                     .duration_ms = 12},
                    R"({"tool":{"resource_type":"mcp_tool","identifier":"search","server_id":"srv-1",)"
                    R"("endpoint":"/mcp"},"action":{"action":"call","http_method":"POST"},"decision":"Allow",)"
                    R"("determining_policy":"p-1","input_summary":"q=cats","arg_key_summary":"q","duration_ms":12})"});
    // The optional CredentialRef becomes a nested object placed between response_status and the
    // counters. Counts and the status code are written as bare integers.
    rows.push_back({"api_request_observed",
                    ApiRequestObserved{.resource = {.resource_type = "api", .identifier = "billing"},
                                       .method = "GET",
                                       .path = "/v1/invoices",
                                       .response_status = 200,
                                       .credential = CredentialRef{.sct_id = "sct-1",
                                                                   .secret_ref = "vault:kv/billing",
                                                                   .backend = "vault",
                                                                   .yorv_decision_id = "y-1",
                                                                   .vesk_decision_id = "v-1"},
                                       .fields_scrubbed = 3,
                                       .pii_redacted = 1,
                                       .duration_ms = 40},
                    R"({"resource":{"resource_type":"api","identifier":"billing"},"method":"GET",)"
                    R"("path":"/v1/invoices","response_status":200,"credential":{"sct_id":"sct-1",)"
                    R"("secret_ref":"vault:kv/billing","backend":"vault","yorv_decision_id":"y-1",)"
                    R"("vesk_decision_id":"v-1"},"fields_scrubbed":3,"pii_redacted":1,"duration_ms":40})"});
    // This is the full form of the payload the lineage event test builds with only four texts.
    // Here the optional members appear, string vectors become arrays in order, and intent_aligned
    // is a JSON boolean.
    rows.push_back({"policy_decision_made",
                    PolicyDecisionMade{.principal = R"(User::"alice")",
                                       .action = R"(Action::"read")",
                                       .resource = R"(Document::"d1")",
                                       .decision = "Allow",
                                       .reason = "permitted",
                                       .policies_evaluated = {"p1", "p2"},
                                       .policies_matched = {"p1"},
                                       .determining_policy = "p1",
                                       .trust_state = "trusted",
                                       .delegation_chain_id = "dc-9",
                                       .intent_aligned = true,
                                       .evaluation_ms = 3,
                                       .enforcement_point = "gateway"},
                    R"({"principal":"User::\"alice\"","action":"Action::\"read\"","resource":"Document::\"d1\"",)"
                    R"("decision":"Allow","reason":"permitted","policies_evaluated":["p1","p2"],)"
                    R"("policies_matched":["p1"],"determining_policy":"p1","trust_state":"trusted",)"
                    R"("delegation_chain_id":"dc-9","intent_aligned":true,"evaluation_ms":3,)"
                    R"("enforcement_point":"gateway"})"});
    // delegation_scope is a free json::Object and is written as given. In granted_scope, each
    // allowed_resources entry becomes an object with a single "matcher" key. A half-second
    // deadline is written with three fractional digits, as ".500".
    rows.push_back({"agent_spawn_observed",
                    AgentSpawnObserved{
                        .spawned_agent = {.principal_type = "agent", .id = "a-2"},
                        .spawner = {.principal_type = "agent", .id = "a-1", .role = "planner"},
                        .child_execution_id = "exec-2",
                        .delegation_scope = json::Object{{"tools", json::Array{"read"}}},
                        .granted_scope = subagent::GrantedScope{.allowed_tools = {"read"},
                                                                .allowed_resources = {{"doc-1"}},
                                                                .allowed_intents = {"research"},
                                                                .max_depth = 1,
                                                                .time_budget_seconds = 300,
                                                                .deadline = at("2030-01-01T00:05:00.5Z"),
                                                                .parent_run_handle_id = "h-1",
                                                                .depth = 1},
                        .reason = "spawned"},
                    R"({"spawned_agent":{"principal_type":"agent","id":"a-2"},"spawner":{"principal_type":"agent",)"
                    R"("id":"a-1","role":"planner"},"child_execution_id":"exec-2",)"
                    R"("delegation_scope":{"tools":["read"]},"granted_scope":{"allowed_tools":["read"],)"
                    R"("allowed_resources":[{"matcher":"doc-1"}],"allowed_intents":["research"],"max_depth":1,)"
                    R"("time_budget_seconds":300,"deadline":"2030-01-01T00:05:00.500Z","parent_run_handle_id":"h-1",)"
                    R"("depth":1},"reason":"spawned"})"});
    // Each string list becomes an array in the order given; a list is not sorted or deduplicated.
    rows.push_back({"execution_completed",
                    ExecutionCompleted{.duration_ms = 1500,
                                       .actions_taken = 4,
                                       .actions_denied = 1,
                                       .tools_used = {"search", "fetch"},
                                       .outcome = "success",
                                       .scrubbing_fields_removed = {"ssn"},
                                       .pii_patterns_redacted = {"email"}},
                    R"({"duration_ms":1500,"actions_taken":4,"actions_denied":1,"tools_used":["search","fetch"],)"
                    R"("outcome":"success","scrubbing_fields_removed":["ssn"],"pii_patterns_redacted":["email"]})"});
    // error_type is plain text and is copied as written, with no case change. policy_denied is a
    // JSON boolean.
    rows.push_back({"execution_failed",
                    ExecutionFailed{.duration_ms = 20,
                                    .error = "boom",
                                    .error_type = "Timeout",
                                    .policy_denied = true,
                                    .determining_policy = "p-9",
                                    .scrubbing_fields_removed = {"token"},
                                    .pii_patterns_redacted = {"phone"}},
                    R"({"duration_ms":20,"error":"boom","error_type":"Timeout","policy_denied":true,)"
                    R"("determining_policy":"p-9","scrubbing_fields_removed":["token"],)"
                    R"("pii_patterns_redacted":["phone"]})"});
    // PlanKind::Inferred is written as "inferred", the enumerator name in lower case.
    rows.push_back({"plan_observed",
                    PlanObserved{.intended_tools = {"search"}, .plan_kind = PlanKind::Inferred, .rationale = "because"},
                    R"({"intended_tools":["search"],"plan_kind":"inferred","rationale":"because"})"});
    // The byte counters and latency are bare integers, cache_hit is a boolean, and
    // passthrough_reason comes last, after duration_ms.
    rows.push_back({"tls_terminate_observed",
                    TlsTerminateObserved{.sni = "api.example.com",
                                         .port = 443,
                                         .backend_label = "vault-a",
                                         .outcome = "terminated",
                                         .vault_request_id = "vr-1",
                                         .chain_fingerprint = "fp",
                                         .cache_hit = true,
                                         .vault_sign_latency_ms = 7,
                                         .client_to_upstream_bytes = 1024,
                                         .upstream_to_client_bytes = 2048,
                                         .duration_ms = 30,
                                         .passthrough_reason = "pinned"},
                    R"({"sni":"api.example.com","port":443,"backend_label":"vault-a","outcome":"terminated",)"
                    R"("vault_request_id":"vr-1","chain_fingerprint":"fp","cache_hit":true,"vault_sign_latency_ms":7,)"
                    R"("client_to_upstream_bytes":1024,"upstream_to_client_bytes":2048,"duration_ms":30,)"
                    R"("passthrough_reason":"pinned"})"});
    // One-letter values keep this row short while still fixing all six keys and their order.
    rows.push_back({"tls_handling_unavailable",
                    TlsHandlingUnavailable{.sni = "h",
                                           .port = 8443,
                                           .backend_label = "b",
                                           .outcome = "o",
                                           .reason = "r",
                                           .vault_request_id = "v"},
                    R"({"sni":"h","port":8443,"backend_label":"b","outcome":"o","reason":"r","vault_request_id":"v"})"});
    // The leaf_cache_entries_purged count of 12 is written as a bare integer after the two
    // fingerprints.
    rows.push_back({"ca_chain_rotated",
                    CaChainRotated{.backend_label = "vault-a",
                                   .old_chain_fingerprint = "fp-old",
                                   .new_chain_fingerprint = "fp-new",
                                   .leaf_cache_entries_purged = 12},
                    R"({"backend_label":"vault-a","old_chain_fingerprint":"fp-old","new_chain_fingerprint":"fp-new",)"
                    R"("leaf_cache_entries_purged":12})"});
    // Doubles that are whole numbers keep one fractional digit, so 42.0 is written as "42.0", not
    // "42". Each feature is initialised positionally as name, value, baseline median, baseline p95
    // and contribution, and is written with those keys. The Uuid model_version is written as a
    // hyphenated string.
    rows.push_back({"execution_quarantined",
                    ExecutionQuarantined{.policy_id = "anomaly",
                                         .anomaly_score = 0.93,
                                         .threshold = 0.8,
                                         .model_version = uuid(kUuidA),
                                         .contributing_features = {{"calls_per_min", 42.0, 10.5, 30.0, 0.61},
                                                                   {"bytes_out", 2.0, 1.0, 1.5, 0.25}},
                                         .reason = "spike"},
                    R"({"policy_id":"anomaly","anomaly_score":0.93,"threshold":0.8,)"
                    R"("model_version":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","contributing_features":[)"
                    R"({"name":"calls_per_min","value":42.0,"baseline_median":10.5,"baseline_p95":30.0,)"
                    R"("contribution":0.61},{"name":"bytes_out","value":2.0,"baseline_median":1.0,"baseline_p95":1.5,)"
                    R"("contribution":0.25}],"reason":"spike"})"});
    // Both Uuid members become quoted hyphenated strings, the same text that was parsed.
    rows.push_back({"execution_resumed",
                    ExecutionResumed{.quarantined_event_id = uuid(kUuidA),
                                     .lifted_by = uuid(kUuidB),
                                     .lift_reason = "reviewed",
                                     .override_policy_id = "ovr-1"},
                    R"({"quarantined_event_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9",)"
                    R"("lifted_by":"11111111-2222-4333-8444-555555555555","lift_reason":"reviewed",)"
                    R"("override_policy_id":"ovr-1"})"});
    // Disposition::ProxyHardKill becomes "proxy_hard_kill": CamelCase enumerators are written in
    // lower snake case.
    rows.push_back({"llm_call_interrupted",
                    LlmCallInterrupted{.method = "POST",
                                       .host = "api.openai.com",
                                       .path = "/v1/chat",
                                       .bytes_sent = 100,
                                       .bytes_received = 50,
                                       .duration_ms = 9,
                                       .reason = "killed",
                                       .disposition = Disposition::ProxyHardKill},
                    R"({"method":"POST","host":"api.openai.com","path":"/v1/chat","bytes_sent":100,)"
                    R"("bytes_received":50,"duration_ms":9,"reason":"killed","disposition":"proxy_hard_kill"})"});
    // KilledBy::Operator is written as "operator", and was_active as a JSON boolean.
    rows.push_back({"connect_tunnel_killed",
                    ConnectTunnelKilled{.session_id = "s-1",
                                        .reason = "revoked",
                                        .killed_by = KilledBy::Operator,
                                        .was_active = true},
                    R"({"session_id":"s-1","reason":"revoked","killed_by":"operator","was_active":true})"});
    // IntentProvenance::ProxyInferred becomes "proxy_inferred" and the provider enum a lower-case
    // word. The extraction path's '$' and brackets need no escaping.
    rows.push_back({"intent_inferred_observed",
                    IntentInferredObserved{.intent_objective = "book travel",
                                           .intent_provenance = IntentProvenance::ProxyInferred,
                                           .provider = LlmProvider::Anthropic,
                                           .extraction_path = "$.messages[0]",
                                           .body_bytes_inspected = 2048,
                                           .pii_scrubbed = true},
                    R"({"intent_objective":"book travel","intent_provenance":"proxy_inferred",)"
                    R"("provider":"anthropic","extraction_path":"$.messages[0]","body_bytes_inspected":2048,)"
                    R"("pii_scrubbed":true})"});
    // attempted_scope never sets deadline, parent_run_handle_id or depth, so none of them is
    // written. parent_effective_scope sets the first two to nullopt, so they are also left out,
    // but its depth of 0 is written: zero is a value, not absence. An empty allowed_intents is
    // written as []. The violations keep their duplicate and their order. ReasonCode is written in
    // upper snake case, unlike the other enums.
    rows.push_back({"scope_violation_observed",
                    ScopeViolationObserved{
                        .parent_agent_id = uuid(kUuidA),
                        .child_agent_id = uuid(kUuidB),
                        .attempted_scope = {.allowed_tools = {"delete"},
                                            .allowed_resources = {{"doc-9"}},
                                            .allowed_intents = {},
                                            .max_depth = 0,
                                            .time_budget_seconds = 0},
                        .parent_effective_scope = {.allowed_tools = {"read"},
                                                   .allowed_resources = {},
                                                   .allowed_intents = {"research"},
                                                   .max_depth = 2,
                                                   .time_budget_seconds = 600,
                                                   .deadline = std::nullopt,
                                                   .parent_run_handle_id = std::nullopt,
                                                   .depth = 0},
                        .violations = {ScopeDimension::AllowedTools, ScopeDimension::TimeBudget,
                                       ScopeDimension::AllowedTools},
                        .reason = "tool not granted",
                        .reason_code = subagent::ReasonCode::DelegationDepthExceeded,
                        .observed_depth = 3,
                        .max_delegation_depth = 2},
                    R"({"parent_agent_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9",)"
                    R"("child_agent_id":"11111111-2222-4333-8444-555555555555","attempted_scope":{)"
                    R"("allowed_tools":["delete"],"allowed_resources":[{"matcher":"doc-9"}],"allowed_intents":[],)"
                    R"("max_depth":0,"time_budget_seconds":0},"parent_effective_scope":{"allowed_tools":["read"],)"
                    R"("allowed_resources":[],"allowed_intents":["research"],"max_depth":2,"time_budget_seconds":600,)"
                    R"("depth":0},"violations":["allowed_tools","time_budget","allowed_tools"],)"
                    R"("reason":"tool not granted","reason_code":"DELEGATION_DEPTH_EXCEEDED","observed_depth":3,)"
                    R"("max_delegation_depth":2})"});
    // scrubbed_headers is a free json::Object and is written as given, between requested_action
    // and reason.
    rows.push_back({"ungoverned_request_observed",
                    UngovernedRequestObserved{.source = "proxy",
                                              .source_ip = "10.0.0.1",
                                              .requested_action = "POST /v1/chat",
                                              .scrubbed_headers = json::Object{{"authorization", "[scrubbed]"}},
                                              .reason = "no governance header",
                                              .details = "first seen"},
                    R"({"source":"proxy","source_ip":"10.0.0.1","requested_action":"POST /v1/chat",)"
                    R"("scrubbed_headers":{"authorization":"[scrubbed]"},"reason":"no governance header",)"
                    R"("details":"first seen"})"});
    // The two Uuid ids become hyphenated strings. occurred_at falls on a whole second and is
    // written with no fractional part. The nested payload object is written after it.
    rows.push_back({"audit_record_observed",
                    AuditRecordObserved{.event_type = "policy.updated",
                                        .tenant_id = "t-1",
                                        .actor_kind = "user",
                                        .actor_id = uuid(kUuidA),
                                        .actor_label = "ada",
                                        .source_schema = "public",
                                        .source_table = "policies",
                                        .source_row_id = uuid(kUuidB),
                                        .retention_class = "standard",
                                        .occurred_at = at("2024-05-01T10:00:00Z"),
                                        .payload = json::Object{{"before", 1}, {"after", 2}}},
                    R"({"event_type":"policy.updated","tenant_id":"t-1","actor_kind":"user",)"
                    R"("actor_id":"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9","actor_label":"ada","source_schema":"public",)"
                    R"("source_table":"policies","source_row_id":"11111111-2222-4333-8444-555555555555",)"
                    R"("retention_class":"standard","occurred_at":"2024-05-01T10:00:00Z",)"
                    R"("payload":{"before":1,"after":2}})"});
    // This payload and the next two share the same four members, so their JSON has the same keys;
    // only the event's kind tells them apart.
    rows.push_back({"agent_trust_revoke_requested",
                    AgentTrustRevokeRequested{.tenant_id = "t-1", .agent_id = "a-1", .policy_id = "p-rev",
                                              .reason = "revoked"},
                    R"({"tenant_id":"t-1","agent_id":"a-1","policy_id":"p-rev","reason":"revoked"})"});
    rows.push_back({"governance_escalation_raised",
                    GovernanceEscalationRaised{.tenant_id = "t-1", .agent_id = "a-1", .policy_id = "p-esc",
                                               .reason = "escalated"},
                    R"({"tenant_id":"t-1","agent_id":"a-1","policy_id":"p-esc","reason":"escalated"})"});
    rows.push_back({"governance_policy_observed",
                    GovernancePolicyObserved{.tenant_id = "t-1", .agent_id = "a-1", .policy_id = "p-obs",
                                             .reason = "observed"},
                    R"({"tenant_id":"t-1","agent_id":"a-1","policy_id":"p-obs","reason":"observed"})"});
    // narrowed_tools becomes an array placed between run_handle_id and reason.
    rows.push_back({"governance_scope_attenuated",
                    GovernanceScopeAttenuated{.tenant_id = "t-1",
                                              .agent_id = "a-1",
                                              .policy_id = "p-att",
                                              .run_handle_id = "h-1",
                                              .narrowed_tools = {"read"},
                                              .reason = "narrowed"},
                    R"({"tenant_id":"t-1","agent_id":"a-1","policy_id":"p-att","run_handle_id":"h-1",)"
                    R"("narrowed_tools":["read"],"reason":"narrowed"})"});
    // severed false and descendants_severed 0 are still written, so false and zero are not dropped
    // as absent.
    rows.push_back({"governance_subtree_severed",
                    GovernanceSubtreeSevered{.tenant_id = "t-1",
                                             .agent_id = "a-1",
                                             .policy_id = "p-sev",
                                             .root_run_handle_id = "h-root",
                                             .severed = false,
                                             .descendants_severed = 0,
                                             .failure = "registry unavailable",
                                             .reason = "sever"},
                    R"({"tenant_id":"t-1","agent_id":"a-1","policy_id":"p-sev","root_run_handle_id":"h-root",)"
                    R"("severed":false,"descendants_severed":0,"failure":"registry unavailable","reason":"sever"})"});
    // application_ids becomes an array in the order given, and AttributionMode::Refused is written
    // as "refused".
    rows.push_back({"run_unattributed_observed",
                    RunUnattributedObserved{.tenant_id = "t-1",
                                            .agent_id = "a-1",
                                            .session_id = "s-1",
                                            .application_ids = {"app-1", "app-2"},
                                            .subject_bound = true,
                                            .mode = AttributionMode::Refused,
                                            .reason = "no run"},
                    R"({"tenant_id":"t-1","agent_id":"a-1","session_id":"s-1","application_ids":["app-1","app-2"],)"
                    R"("subject_bound":true,"mode":"refused","reason":"no run"})"});
    // The source object gains a "kind" key right after source_id that the initializer never sets.
    // The CamelCase enumerators become lower snake case, except the evidence format, which uses
    // its own hyphen-and-dot text. Fractional seconds take three digits for the half second and
    // six for the microsecond, so precision grows in groups of three.
    rows.push_back(
        {"external_enforcement_observed",
         ExternalEnforcementObserved{
             .source = {.source_id = "src-1", .display_name_at_ingest = "Varnok EU", .workload_kind = "pod"},
             .correlation = {.mode = CorrelationMode::Direct,
                             .workload_id = "w-1",
                             .asserted_execution_id = "exec-1",
                             .labels_seen = LabelsSeen{.tenant = "t-1", .application = "app"}},
             .ocsf = json::Object{{"class_uid", 4001}, {"severity", "high"}},
             .normalized = {.category = NormalizedCategory::L7Http,
                            .verdict = Verdict::FailedClosed,
                            .engine = "envoy",
                            .policy_name = "deny-egress",
                            .target = EnforcementTarget{.host = "example.com",
                                                        .port = 443,
                                                        .method = "GET",
                                                        .path = "/x",
                                                        .mcp_tool = "search"}},
             .evidence = {.format = EvidenceFormat::VarnokShorthand01,
                          .raw_sha256 = "abc123",
                          .raw = "raw-line",
                          .source_signature = SourceSignature{.alg = "ed25519", .kid = "k1", .sig = "c2ln"},
                          .source_event_id = "se-1",
                          .observed_at = at("2024-05-01T10:00:00.5Z"),
                          .received_at = at("2024-05-01T10:00:01.000001Z")},
             .ingest = {.ingest_version = 2, .quota_state = QuotaState::Sampled}},
         R"({"source":{"source_id":"src-1","kind":"varnok","display_name_at_ingest":"Varnok EU",)"
         R"("workload_kind":"pod"},"correlation":{"mode":"direct","workload_id":"w-1",)"
         R"("asserted_execution_id":"exec-1","labels_seen":{"tenant":"t-1","application":"app"}},)"
         R"("ocsf":{"class_uid":4001,"severity":"high"},"normalized":{"category":"l7_http",)"
         R"("verdict":"failed_closed","engine":"envoy","policy_name":"deny-egress","target":{)"
         R"("host":"example.com","port":443,"method":"GET","path":"/x","mcp_tool":"search"}},)"
         R"("evidence":{"format":"varnok-shorthand-0.1","raw_sha256":"abc123","raw":"raw-line",)"
         R"("source_signature":{"alg":"ed25519","kid":"k1","sig":"c2ln"},"source_event_id":"se-1",)"
         R"("observed_at":"2024-05-01T10:00:00.500Z","received_at":"2024-05-01T10:00:01.000001Z"},)"
         R"("ingest":{"ingest_version":2,"quota_state":"sampled"}})"});
    // All seven drop counters are written, zeros included. Both window bounds fall on whole
    // seconds, so neither has a fractional part.
    rows.push_back({"external_ingest_gap_observed",
                    ExternalIngestGapObserved{.source_id = "src-1",
                                              .window = {.start = at("2024-05-01T10:00:00Z"),
                                                         .end = at("2024-05-01T10:05:00Z")},
                                              .dropped_by_reason = {.quota = 0,
                                                                    .queue_full = 2,
                                                                    .validation = 0,
                                                                    .source_reported_loss = 1,
                                                                    .stream_out_of_range = 0,
                                                                    .dead_letter = 5,
                                                                    .workload_unwatched = 4},
                                              .first_source_event_id = "se-1",
                                              .last_source_event_id = "se-9",
                                              .ingest_version = 3},
                    R"({"source_id":"src-1","window":{"start":"2024-05-01T10:00:00Z","end":"2024-05-01T10:05:00Z"},)"
                    R"("dropped_by_reason":{"quota":0,"queue_full":2,"validation":0,"source_reported_loss":1,)"
                    R"("stream_out_of_range":0,"dead_letter":5,"workload_unwatched":4},)"
                    R"("first_source_event_id":"se-1","last_source_event_id":"se-9","ingest_version":3})"});
    return rows;
}

// Each row must name its own kind and write exactly the expected bytes. The set of kinds seen must
// reach kEventKindCount, so a missing row or a kind listed twice shrinks the set and fails.
TEST(PayloadJson, EveryKindWithEveryMember) {
    std::set<EventKind> kinds;
    for (const Row& row : rows()) {
        kinds.insert(kind_of(row.payload));
        EXPECT_EQ(event_kind_name(kind_of(row.payload)), row.name);
        EXPECT_EQ(written(row.payload), row.expected) << row.name;
    }
    EXPECT_EQ(kinds.size(), kEventKindCount);
}

// serialize_payload appends to the buffer instead of clearing it, so the earlier text stays in
// front of the object.
TEST(PayloadJson, AppendsToWhatTheBufferHolds) {
    std::string out = "prefix:";
    ASSERT_TRUE(serialize_payload(GovernancePolicyObserved{"t", "a", "p", "r"}, out));
    EXPECT_EQ(out, R"(prefix:{"tenant_id":"t","agent_id":"a","policy_id":"p","reason":"r"})");
}

}  // namespace
}  // namespace hm::lineage
