// End-to-end latency of one authorization through the whole road (request
// text in, response text out: selection, evaluation, effects), with 10 to
// 10,000 loaded policies.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/authz/authz_service.hpp"
#include "core/models/authorization_json.hpp"

namespace {

constexpr std::string_view kRequest = R"({
  "principal": "User::\"alice\"",
  "action": "Action::\"read\"",
  "resource": "Document::\"q3-report\"",
  "context": {"channel": "api", "mfa": true, "ip": "10.1.2.3", "tenant_id": "acme",
              "labels": ["finance", "quarterly"], "hour": 14},
  "request_id": "9b2d8c1e-7f4a-4c55-9a0e-3f6b1d2c8e71",
  "intent": {"objective": "summarise the quarterly report", "category": "data_analysis",
             "risk_level": "low", "expected_actions": ["read"], "expected_resources": ["Document::\"q3-report\""]}
})";

hm::Policy policy(int i) {
    hm::Policy p;
    p.id = "policy-" + std::to_string(i);
    p.name = p.id;
    p.active = true;
    if (i == 0) {
        p.code = R"(permit(principal == User::"alice", action == Action::"read", resource is Document)
                    when { context.mfa == true };)";
    } else if (i % 2 == 0) {
        p.code = "permit(principal == User::\"user" + std::to_string(i) +
                 "\", action == Action::\"read\", resource) when { context.hour < 18 };";
    } else {
        p.code = "forbid(principal, action == Action::\"delete\", resource) when { context.labels.contains(\"l" +
                 std::to_string(i) + "\") };";
    }
    return p;
}

}  // namespace

int main() {
    for (int count : {10, 100, 1000, 10000}) {
        auto service = hm::authz::build_engine().value();
        const auto load_start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            if (!service->add_policy(policy(i))) {
                std::fprintf(stderr, "policy %d refused\n", i);
                return 1;
            }
        }
        const double load_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load_start).count();
        std::printf("%5d policies: %8.1f ms to load one by one\n", count, load_ms);
        const int rounds = count >= 10000 ? 50 : count >= 1000 ? 1000 : 20000;
        std::size_t bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) {
            auto request = hm::read_authorization_request(kRequest);
            auto response = service->authorize(*request);
            bytes += hm::to_json_text(*response).size();
        }
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        std::printf("%5d policies: %8.2f us per authorize (read, decide, write; %zu response bytes)\n", count,
                    us / rounds, bytes / rounds);
    }
}
