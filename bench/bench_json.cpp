// Throughput of the JSON reader and writer on a typical authorization request,
// side by side with simdjson's DOM parser on the same bytes.
//
//   bench_json [iterations]
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json/parse.hpp"
#include "core/json/record.hpp"
#include "core/json/write.hpp"

namespace {

// About 1.5 KB, the request members with a nested context and an intent, as
// Python's json.dumps writes it (", " and ": " between tokens).
constexpr std::string_view kRequest =
    R"json({"principal": "Agent::\"research-assistant-7f3c\"", "action": "Action::\"read_document\"", )json"
    R"json("resource": "Document::\"reports/2024/q2/financial-summary.pdf\"", )json"
    R"json("context": {"ip_address": "10.42.17.203", )json"
    R"json("user_agent": "halvenmoor-sdk/0.9.4 (python 3.12; linux x86_64)", "mfa_verified": true, )json"
    R"json("risk_score": 0.173, "session": {"started_at": "2024-05-01T09:58:12.250Z", "actions_taken": 14, )json"
    R"json("budget_remaining": 86}, "tool": {"name": "document_reader", "version": "2.3.1", )json"
    R"json("arguments": {"path": "reports/2024/q2/financial-summary.pdf", "pages": [1, 2, 3, 4, 5], )json"
    R"json("redact_pii": true}}, "labels": ["finance", "quarterly", "internal", "board-review"], )json"
    R"json("geo": {"country": "DE", "region": "BE", "lat": 52.52, "lon": 13.405}, )json"
    R"json("notes": "User asked for a summary of the \"Q2\" numbers;\nno export requested."}, )json"
    R"json("request_id": "3f6c2a1e-8b4d-4c9a-9e21-7d5b0a6f1c34", "timestamp": "2024-05-01T10:00:00.500Z", )json"
    R"json("intent": {"objective": "Summarise the Q2 financial report for the weekly board briefing", )json"
    R"json("category": "data_analysis", "risk_level": "medium", )json"
    R"json("justification": "The board briefing needs the revenue and cost figures of the last quarter.", )json"
    R"json("goal_id": "goal-5521", "expires_at": "2024-05-01T11:00:00Z", )json"
    R"json("expected_actions": ["read_document", "summarise", "send_message"], )json"
    R"json("expected_resources": ["Document::\"reports/2024/q2/financial-summary.pdf\"", )json"
    R"json("Channel::\"board-briefing\""], "human_approved": false, "metadata": {"source": "scheduler", )json"
    R"json("attempt": 1, "tags": ["weekly", "board"]}}, "execution_id": "exec-9d81c0f2", )json"
    R"json("session_id": "sess-44b7e019"})json";

// A request-shaped record, read the way the engine reads its requests.
struct Intent {
    // Only objective and category are required in the Record mapping below; every other member is
    // marked defaulted.
    std::string objective;
    hm::json::Value category;
    hm::json::Value risk_level;
    std::optional<std::string> justification, parent_intent_id, goal_id;
    std::optional<hm::Instant> expires_at;
    std::optional<std::string> risk_acknowledgment;
    std::vector<std::string> expected_actions, expected_resources;
    bool human_approved = false;
    std::optional<std::string> approved_by, approval_token;
    hm::json::Value metadata;
};

// The members mirror the keys in kRequest, so reading it exercises strings, nested values, an
// optional intent record and timestamps.
struct Request {
    std::string principal, action, resource;
    hm::json::Value context;
    std::optional<std::string> request_id;
    hm::Instant timestamp;
    std::optional<Intent> intent;
    std::optional<std::string> execution_id, parent_execution_id, session_id;
    std::optional<hm::json::Value> enforcement_point;
};

}  // namespace

// Binds each JSON key to an Intent member through a pointer-to-member; the tuple is constexpr, so
// the binding is fixed at compile time.
template <>
struct hm::json::Record<Intent> {
    static constexpr std::string_view name = "IntentDeclaration";
    static constexpr auto fields = std::tuple{
        required<&Intent::objective>("objective"),
        required<&Intent::category>("category"),
        defaulted<&Intent::risk_level>("risk_level"),
        defaulted<&Intent::justification>("justification"),
        defaulted<&Intent::parent_intent_id>("parent_intent_id"),
        defaulted<&Intent::goal_id>("goal_id"),
        defaulted<&Intent::expires_at>("expires_at"),
        defaulted<&Intent::risk_acknowledgment>("risk_acknowledgment"),
        defaulted<&Intent::expected_actions>("expected_actions"),
        defaulted<&Intent::expected_resources>("expected_resources"),
        defaulted<&Intent::human_approved>("human_approved"),
        defaulted<&Intent::approved_by>("approved_by"),
        defaulted<&Intent::approval_token>("approval_token"),
        defaulted<&Intent::metadata>("metadata"),
    };
};

template <>
struct hm::json::Record<Request> {
    static constexpr std::string_view name = "AuthorizationRequest";
    static constexpr auto fields = std::tuple{
        required<&Request::principal>("principal"),
        required<&Request::action>("action"),
        required<&Request::resource>("resource"),
        defaulted<&Request::context>("context"),
        defaulted<&Request::request_id>("request_id"),
        defaulted<&Request::timestamp>("timestamp", hm::Instant::now),
        defaulted<&Request::intent>("intent"),
        defaulted<&Request::execution_id>("execution_id"),
        defaulted<&Request::parent_execution_id>("parent_execution_id"),
        defaulted<&Request::session_id>("session_id"),
        defaulted<&Request::enforcement_point, KeepNull<Value>>("enforcement_point"),
    };
};

namespace {

// Runs `body` `iterations` times and returns nanoseconds per run (best of 9
// rounds, so other load on the machine shows as little as possible).
template <class Body>
double time_per_run(int iterations, Body&& body) {
    // Starting at 1e300 lets the first round always set best.
    double best = 1e300;
    // Taking the minimum over nine rounds keeps the least disturbed one; every round runs the same
    // number of iterations.
    for (int round = 0; round < 9; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; ++i) body();
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count() / iterations);
    }
    return best;
}

void report(const char* name, double ns, std::size_t bytes) {
    // bytes / ns is gigabytes per second, and times 1e3 it gives MB/s. For example, 1500 bytes in
    // 3000 ns is 0.5 bytes per ns, printed as 500.0 MB/s.
    std::printf("%-34s %9.0f ns/op  %8.1f MB/s\n", name, ns, bytes / ns * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 20000;
    // Sizes use the text as stored, with ", " and ": " separators; the write figure uses the
    // compact length instead.
    const std::size_t bytes = kRequest.size();
    std::size_t sink = 0;  // keeps the work observable

    auto parsed = hm::json::parse(kRequest);
    // Both reads are checked once up front, so a failure stops the program before any timing and
    // the timed bodies only count successes.
    if (!parsed || !hm::json::from_text<Request>(kRequest)) {
        std::fprintf(stderr, "the sample request does not read\n");
        return 1;
    }
    // The writer emits compact text, so its throughput is measured against this length rather than
    // kRequest's.
    const std::string compact = hm::json::to_string(*parsed);

    simdjson::dom::parser simd;
    // simdjson requires padding after its input, so the bytes are copied once into a padded buffer
    // outside the timed loop, and the parser is reused across runs.
    const simdjson::padded_string padded(kRequest);
    if (simd.parse(padded).error() != simdjson::SUCCESS) return 1;

    std::printf("request: %zu bytes (%zu compact), %d iterations\n", bytes, compact.size(), iterations);
    const double simd_ns = time_per_run(iterations, [&] {
        simdjson::dom::element doc;
        sink += simd.parse(padded).get(doc) == simdjson::SUCCESS;
    });
    // Parses into the library's own Value tree, the counterpart of the DOM parse above.
    const double parse_ns = time_per_run(iterations, [&] {
        auto v = hm::json::parse(kRequest);
        sink += v.has_value();
    });
    // Reads the text into a Request through the Record mappings above.
    const double record_ns = time_per_run(iterations, [&] {
        auto r = hm::json::from_text<Request>(kRequest);
        sink += r.has_value();
    });
    const double write_ns = time_per_run(iterations, [&] {
        // A fresh string each run keeps its allocation and growth inside the timing.
        std::string out;
        hm::json::write(*parsed, out);
        sink += out.size();
    });

    report("simdjson DOM parse", simd_ns, bytes);
    report("hm::json::parse -> Value", parse_ns, bytes);
    report("hm::json::from_text<Request>", record_ns, bytes);
    report("hm::json::write (compact)", write_ns, compact.size());
    // Ratios above 1 mean this reader is slower than simdjson; 2.00x means twice its time per
    // request.
    std::printf("reader / simdjson DOM: parse %.2fx, record %.2fx\n", parse_ns / simd_ns, record_ns / simd_ns);
    // sink is summed from every timed run, so it is nonzero after any success and the exit code is
    // 0; a zero sum exits with 1.
    return sink == 0;
}
