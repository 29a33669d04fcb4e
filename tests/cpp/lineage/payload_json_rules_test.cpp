// What the payload writer leaves out, how it escapes texts and writes floats
// and date-times, and how it fails on a date-time that names no time of day.
#include "core/lineage/payload_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "payload_fixtures.hpp"

namespace hm::lineage {
namespace {

using testing::at;

// One table row: name is streamed with any failure so the failing row can be found, and expected
// is the whole text the writer must produce, compared byte for byte.
struct Case {
    const char* name;
    EventPayload payload;
    std::string expected;
};

// Folds payload_json's result into one string: the written text on success, otherwise the error
// message behind an "error: " prefix, so a failed write shows up as an ordinary mismatch that
// names the error instead of stopping the test.
std::string written(const EventPayload& payload) {
    auto text = payload_json(payload);
    return text ? *text : "error: " + text.error().message();
}

// Checks each row with EXPECT_EQ rather than ASSERT_EQ, so a mismatching row is reported and the
// remaining rows still run.
void expect_all(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(written(c.payload), c.expected) << c.name;
}

// Builds a scope with every member at its default except the deadline and the parent run handle;
// the handle defaults to empty, which lets the failure test below pass only a deadline.
subagent::GrantedScope granted_scope(std::optional<Instant> deadline, std::optional<std::string> handle = {}) {
    subagent::GrantedScope scope;
    scope.deadline = deadline;
    scope.parent_run_handle_id = std::move(handle);
    return scope;
}

// Sets just the four required texts and leaves every optional member as the type constructs it, so
// each case below differs from this base only by what it changes.
PolicyDecisionMade decision() { return {.principal = "p", .action = "a", .resource = "r", .decision = "Deny"}; }

// Omission is decided member by member: optional members that hold nothing and some empty lists
// are left out, while other lists, counters, defaulted numbers and a null header value are always
// written.
TEST(PayloadJson, LeavesOutAbsentAndEmptyMembers) {
    PolicyDecisionMade one_evaluated = decision();
    one_evaluated.policies_evaluated = {"p1"};
    PolicyDecisionMade not_aligned = decision();
    not_aligned.intent_aligned = false;
    not_aligned.evaluation_ms = 0;

    // Read the rows as contrasts: policies_evaluated with one entry is written while the empty
    // policies_matched is dropped; intent_aligned=false and evaluation_ms=0 still appear, so
    // leaving out follows whether an optional is set, not its value; ExecutionCompleted drops its
    // empty lists but writes zero counters; PlanObserved writes intended_tools even when empty;
    // ExecutionQuarantined writes an unset threshold as 0.0; the attempted scope carries no depth
    // while the parent's effective scope does.
    expect_all({
        {"decision as its constructor leaves it", decision(),
         R"({"principal":"p","action":"a","resource":"r","decision":"Deny"})"},
        {"one evaluated policy, no matched ones", one_evaluated,
         R"({"principal":"p","action":"a","resource":"r","decision":"Deny","policies_evaluated":["p1"]})"},
        {"false and zero are values, not absence", not_aligned,
         R"({"principal":"p","action":"a","resource":"r","decision":"Deny","intent_aligned":false,)"
         R"("evaluation_ms":0})"},
        {"lists left out when empty", ExecutionCompleted{},
         R"({"duration_ms":0,"actions_taken":0,"actions_denied":0})"},
        {"failure without optional members", ExecutionFailed{.error = "e"}, R"({"error":"e","policy_denied":false})"},
        {"lists always written, even empty", PlanObserved{.plan_kind = PlanKind::Incremental},
         R"({"intended_tools":[],"plan_kind":"incremental"})"},
        {"narrowed to nothing", GovernanceScopeAttenuated{"t", "a", "p", "h", {}, "r"},
         R"({"tenant_id":"t","agent_id":"a","policy_id":"p","run_handle_id":"h","narrowed_tools":[],"reason":"r"})"},
        {"severed without root handle or failure", GovernanceSubtreeSevered{.tenant_id = "t", .agent_id = "a",
                                                                            .policy_id = "p", .severed = true,
                                                                            .descendants_severed = 3, .reason = "r"},
         R"({"tenant_id":"t","agent_id":"a","policy_id":"p","severed":true,"descendants_severed":3,"reason":"r"})"},
        {"no contributing features", ExecutionQuarantined{.policy_id = "p", .anomaly_score = 1.0, .reason = "r"},
         R"({"policy_id":"p","anomaly_score":1.0,"threshold":0.0,"reason":"r"})"},
        {"only the required texts", TlsHandlingUnavailable{.outcome = "unavailable"}, R"({"outcome":"unavailable"})"},
        {"nested records keep only what they hold",
         ApiRequestObserved{.resource = {"api", "x"}, .method = "GET", .path = "/",
                            .credential = CredentialRef{.secret_ref = "s"}},
         R"({"resource":{"resource_type":"api","identifier":"x"},"method":"GET","path":"/",)"
         R"("credential":{"secret_ref":"s"},"fields_scrubbed":0,"pii_redacted":0})"},
        {"null headers are still a value", UngovernedRequestObserved{.source = "proxy", .reason = "r"},
         R"({"source":"proxy","scrubbed_headers":null,"reason":"r"})"},
        {"scope violation without child or counts",
         ScopeViolationObserved{.violations = {subagent::ScopeDimension::CrossTenant}, .reason = "r"},
         R"({"parent_agent_id":"00000000-0000-0000-0000-000000000000","attempted_scope":{"allowed_tools":[],)"
         R"("allowed_resources":[],"allowed_intents":[],"max_depth":0,"time_budget_seconds":0},)"
         R"("parent_effective_scope":{"allowed_tools":[],"allowed_resources":[],"allowed_intents":[],)"
         R"("max_depth":0,"time_budget_seconds":0,"depth":0},"violations":["cross_tenant"],"reason":"r"})"},
    });
}

// Of the dropped-by-reason counters, the five core ones are written even at zero and in a fixed
// order, while dead_letter appears after them only once it is nonzero; the default window writes
// both ends as 1970-01-01T00:00:00Z.
TEST(PayloadJson, DroppedCountersZeroRules) {
    const auto gap = [](DroppedByReason dropped) {
        return ExternalIngestGapObserved{.source_id = "s", .dropped_by_reason = dropped};
    };
    const std::string head = R"({"source_id":"s","window":{"start":"1970-01-01T00:00:00Z",)"
                             R"("end":"1970-01-01T00:00:00Z"},"dropped_by_reason":{)";
    expect_all({
        {"all zero: the five core counters only", gap({}),
         head + R"("quota":0,"queue_full":0,"validation":0,"source_reported_loss":0,"stream_out_of_range":0},)"
                R"("ingest_version":0})"},
        {"dead letters without unwatched workloads", gap({.dead_letter = 1}),
         head + R"("quota":0,"queue_full":0,"validation":0,"source_reported_loss":0,"stream_out_of_range":0,)"
                R"("dead_letter":1},"ingest_version":0})"},
    });
}

// A nested record that is absent leaves its member out, but one present with nothing set is
// written as {}, as labels_seen and target show; ocsf is written as {} even when never set, and
// the defaulted correlation, normalized and evidence members still carry their default mode,
// category, verdict and format.
TEST(PayloadJson, EmptyNestedRecordsAreEmptyObjects) {
    const auto enforcement = [](Correlation correlation, NormalizedFinding finding) {
        return ExternalEnforcementObserved{.source = {"s", "d", "w"},
                                           .correlation = std::move(correlation),
                                           .normalized = std::move(finding),
                                           .evidence = {.raw_sha256 = "h", .source_event_id = "e"}};
    };
    const std::string tail = R"("evidence":{"format":"ocsf-json","raw_sha256":"h","source_event_id":"e",)"
                             R"("observed_at":"1970-01-01T00:00:00Z","received_at":"1970-01-01T00:00:00Z"},)"
                             R"("ingest":{"ingest_version":0,"quota_state":"within"}})";
    const std::string head = R"({"source":{"source_id":"s","kind":"varnok","display_name_at_ingest":"d",)"
                             R"("workload_kind":"w"},)";
    expect_all({
        {"labels and target absent", enforcement({}, {}),
         head + R"("correlation":{"mode":"workload"},"ocsf":{},"normalized":{"category":"network",)"
                R"("verdict":"allowed"},)" + tail},
        {"labels and target present but empty",
         enforcement({.labels_seen = LabelsSeen{}}, {.target = EnforcementTarget{}}),
         head + R"("correlation":{"mode":"workload","labels_seen":{}},"ocsf":{},"normalized":{"category":"network",)"
                R"("verdict":"allowed","target":{}},)" + tail},
    });
}

// The optional deadline and parent_run_handle_id are written between time_budget_seconds and
// depth, each only when set; a deadline half a second past the minute is written with three
// fraction digits, .500.
TEST(PayloadJson, GrantedScopeDeadlineAndHandle) {
    const auto spawn = [](std::optional<Instant> deadline, std::optional<std::string> handle) {
        return AgentSpawnObserved{.spawned_agent = {"agent", "c"},
                                  .spawner = {"agent", "p"},
                                  .child_execution_id = "x",
                                  .granted_scope = granted_scope(deadline, std::move(handle))};
    };
    const std::string head = R"({"spawned_agent":{"principal_type":"agent","id":"c"},"spawner":{)"
                             R"("principal_type":"agent","id":"p"},"child_execution_id":"x","granted_scope":{)"
                             R"("allowed_tools":[],"allowed_resources":[],"allowed_intents":[],"max_depth":0,)"
                             R"("time_budget_seconds":0,)";
    expect_all({
        {"neither deadline nor handle", spawn(std::nullopt, std::nullopt), head + R"("depth":0}})"},
        {"deadline on a whole second", spawn(at("2030-01-01T00:00:00Z"), "h"),
         head + R"("deadline":"2030-01-01T00:00:00Z","parent_run_handle_id":"h","depth":0}})"},
        {"deadline half a second on", spawn(at("2030-01-01T00:00:00.5Z"), std::nullopt),
         head + R"("deadline":"2030-01-01T00:00:00.500Z","depth":0}})"},
    });
}

// As these rows show, the fraction gets the fewest of 3, 6 or 9 digits that hold it: .25 becomes
// .250, 250 microseconds stays .000250, 7 nanoseconds needs all nine; a leap second keeps :60, an
// offset is folded into UTC so 12:00+02:00 becomes 10:00Z, and a five-digit year gets a leading +.
TEST(PayloadJson, DateTimeForms) {
    const auto audit = [](Instant t) { return AuditRecordObserved{.occurred_at = t}; };
    // A default AuditRecordObserved writes its texts as empty strings and its payload as null, so
    // only occurred_at varies between rows.
    const auto expected = [](std::string_view date_time) {
        return R"({"event_type":"","tenant_id":"","actor_kind":"","actor_label":"","source_schema":"",)"
               R"("retention_class":"","occurred_at":")" +
               std::string(date_time) + R"(","payload":null})";
    };
    expect_all({
        {"whole second", audit(at("2024-05-01T10:00:00Z")), expected("2024-05-01T10:00:00Z")},
        {"milliseconds", audit(at("2024-05-01T10:00:00.25Z")), expected("2024-05-01T10:00:00.250Z")},
        {"microseconds", audit(at("2024-05-01T10:00:00.000250Z")), expected("2024-05-01T10:00:00.000250Z")},
        {"nanoseconds", audit(at("2024-05-01T10:00:00.000000007Z")), expected("2024-05-01T10:00:00.000000007Z")},
        {"leap second", audit(at("2016-12-31T23:59:60.5Z")), expected("2016-12-31T23:59:60.500Z")},
        {"offset converted to UTC", audit(at("2024-05-01T12:00:00+02:00")), expected("2024-05-01T10:00:00Z")},
        {"year past 9999", audit(at("+10000-01-01T00:00:00Z")), expected("+10000-01-01T00:00:00Z")},
    });
}

TEST(PayloadJson, EscapesTexts) {
    const std::string raw = "tab\there\x01 \"quoted\" back\\slash\nline\r\b\f\x1f caf\xc3\xa9 \x7f";
    // The 0x7f byte is joined as an ordinary literal because inside a raw string \x7f would stay
    // four plain characters.
    const std::string escaped = R"(tab\there\u0001 \"quoted\" back\\slash\nline\r\b\f\u001f café )"
                                "\x7f";
    // raw is used as both key and value of the ocsf object, so object keys are shown to be escaped
    // the same way as values.
    ExternalEnforcementObserved with_map{.source = {"s", "d", "w"},
                                         .ocsf = json::Object{{raw, raw}},
                                         .evidence = {.raw_sha256 = "h", .source_event_id = "e"}};
    PolicyDecisionMade in_list = decision();
    in_list.policies_matched = {raw};
    expect_all({
        {"plain member", GovernanceEscalationRaised{raw, "a", "p", "r"},
         R"({"tenant_id":")" + escaped + R"(","agent_id":"a","policy_id":"p","reason":"r"})"},
        {"list entry", in_list,
         R"({"principal":"p","action":"a","resource":"r","decision":"Deny","policies_matched":[")" + escaped +
             R"("]})"},
    });
    // Only the ocsf member is searched for, so the rest of this record's text is not pinned here.
    const std::string map_text = written(with_map);
    EXPECT_NE(map_text.find(R"("ocsf":{")" + escaped + R"(":")" + escaped + R"("})"), std::string::npos)
        << map_text;
}

// Finite doubles are written in shortest round-trip form, keep .0 when integral and use a bare e
// exponent such as 1e20 or 1.5e-7, while NaN and both infinities become null.
TEST(PayloadJson, FloatForms) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const auto score = [](double value) {
        return ExecutionQuarantined{.policy_id = "p", .anomaly_score = value, .threshold = 0.5, .reason = "r"};
    };
    const auto expected = [](std::string_view number) {
        return R"({"policy_id":"p","anomaly_score":)" + std::string(number) + R"(,"threshold":0.5,"reason":"r"})";
    };
    expect_all({
        {"integral value keeps its fraction", score(2.0), expected("2.0")},
        {"shortest round trip", score(0.1), expected("0.1")},
        {"large exponent", score(1e20), expected("1e20")},
        {"small exponent", score(1.5e-7), expected("1.5e-7")},
        {"negative", score(-3.25), expected("-3.25")},
        {"not a number", score(kNaN), expected("null")},
        {"positive infinity", score(kInf), expected("null")},
        {"negative infinity", score(-kInf), expected("null")},
    });
    // The same float rules hold inside a contributing feature record: its three non-finite members
    // become null and a zero contribution is written as 0.0.
    ExecutionQuarantined features = score(1.0);
    features.contributing_features = {{"f", kNaN, kInf, -kInf, 0.0}};
    EXPECT_EQ(written(features),
              R"({"policy_id":"p","anomaly_score":1.0,"threshold":0.5,"contributing_features":[{"name":"f",)"
              R"("value":null,"baseline_median":null,"baseline_p95":null,"contribution":0.0}],"reason":"r"})");
}

// Each row puts an unwritable instant in a different place, at top level, in the ingest window, in
// the evidence and inside a granted scope, so the failure is shown to come out from every nesting
// depth.
TEST(PayloadJson, UnwritableDateTimeFailsAndLeavesTheBufferAlone) {
    const Instant past_a_second{.seconds = 0, .nanos = 1'000'000'000};          // second 0 cannot leap
    const Instant past_a_leap_second{.seconds = 59, .nanos = 2'000'000'000};  // beyond second 60
    const std::vector<Case> cases = {
        {"audit time", AuditRecordObserved{.occurred_at = past_a_second}, ""},
        {"audit time past a leap second", AuditRecordObserved{.occurred_at = past_a_leap_second}, ""},
        {"ingest window end", ExternalIngestGapObserved{.window = {.end = past_a_second}}, ""},
        {"evidence received", ExternalEnforcementObserved{.evidence = {.received_at = past_a_second}}, ""},
        {"granted scope deadline",
         AgentSpawnObserved{.granted_scope = granted_scope(past_a_second)}, ""},
        {"parent scope deadline",
         ScopeViolationObserved{.parent_effective_scope = granted_scope(past_a_leap_second)}, ""},
    };
    // Here written is the returned result, not the helper of the same name; the write must fail
    // with ErrorKind::Internal and leave out exactly as it was, so no partial text is left behind
    // in the caller's buffer.
    for (const Case& c : cases) {
        std::string out = "kept";
        const auto written = serialize_payload(c.payload, out);
        ASSERT_FALSE(written) << c.name;
        EXPECT_EQ(written.error().kind(), ErrorKind::Internal) << c.name;
        EXPECT_EQ(out, "kept") << c.name;
    }
}

// Pins the wire text of each listed enumerator: most are lower snake_case, while the two evidence
// formats use hyphens and, for the shorthand, a dotted version.
TEST(PayloadJson, EnumerationTexts) {
    const std::pair<std::string_view, std::string_view> texts[] = {
        {enum_text(IntentProvenance::Declared), "declared"},
        {enum_text(IntentProvenance::PluginDerived), "plugin_derived"},
        {enum_text(IntentProvenance::ProxyInferred), "proxy_inferred"},
        {enum_text(IntentProvenance::Absent), "absent"},
        {enum_text(PlanKind::Upfront), "upfront"},
        {enum_text(PlanKind::Incremental), "incremental"},
        {enum_text(PlanKind::Inferred), "inferred"},
        {enum_text(LlmProvider::OpenAi), "openai"},
        {enum_text(LlmProvider::Anthropic), "anthropic"},
        {enum_text(LlmProvider::Bedrock), "bedrock"},
        {enum_text(LlmProvider::Gemini), "gemini"},
        {enum_text(LlmProvider::Unknown), "unknown"},
        {enum_text(Disposition::Graceful), "graceful"},
        {enum_text(Disposition::ProxyHardKill), "proxy_hard_kill"},
        {enum_text(KilledBy::KillSignal), "kill_signal"},
        {enum_text(KilledBy::Operator), "operator"},
        {enum_text(AttributionMode::Observed), "observed"},
        {enum_text(AttributionMode::Refused), "refused"},
        {enum_text(CorrelationMode::Workload), "workload"},
        {enum_text(CorrelationMode::Direct), "direct"},
        {enum_text(NormalizedCategory::Network), "network"},
        {enum_text(NormalizedCategory::L7Http), "l7_http"},
        {enum_text(NormalizedCategory::Tool), "tool"},
        {enum_text(NormalizedCategory::Finding), "finding"},
        {enum_text(Verdict::Allowed), "allowed"},
        {enum_text(Verdict::Denied), "denied"},
        {enum_text(Verdict::FailedClosed), "failed_closed"},
        {enum_text(Verdict::Observed), "observed"},
        {enum_text(EvidenceFormat::OcsfJson), "ocsf-json"},
        {enum_text(EvidenceFormat::VarnokShorthand01), "varnok-shorthand-0.1"},
        {enum_text(QuotaState::Within), "within"},
        {enum_text(QuotaState::Sampled), "sampled"},
    };
    for (const auto& [text, expected] : texts) EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace hm::lineage
