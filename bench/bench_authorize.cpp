// End-to-end latency of one authorization through the whole road (request
// text in, response text out: selection, evaluation, effects), with 10 to
// 10,000 loaded policies, on workloads that differ in how many policies the
// request satisfies.
//
//   bench_authorize [workload [count]]   runs one workload (and one size) only,
//                                        e.g. under a profiler
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <time.h>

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

std::string other_users_permit(int i) {
    return "permit(principal == User::\"user" + std::to_string(i) +
           "\", action == Action::\"read\", resource) when { context.hour < 18 };";
}

std::string delete_forbid(int i) {
    return "forbid(principal, action == Action::\"delete\", resource) when { context.labels.contains(\"l" +
           std::to_string(i) + "\") };";
}

// One permit for alice; the rest permit other users or forbid deletes: every
// policy is selected, one is satisfied.
std::string mixed(int i) {
    if (i == 0)
        return R"(permit(principal == User::"alice", action == Action::"read", resource is Document)
                  when { context.mfa == true };)";
    return i % 2 == 0 ? other_users_permit(i) : delete_forbid(i);
}

// A quarter of the policies permit the request, so Cedar names a quarter as
// determining.
std::string quarter_permitting(int i) {
    if (i % 4 == 0) return "permit(principal, action == Action::\"read\", resource) when { context.hour < 18 };";
    return i % 2 == 0 ? other_users_permit(i) : delete_forbid(i);
}

// A quarter of the policies forbid the request: a Deny decided by many.
std::string quarter_forbidding(int i) {
    if (i == 0) return "permit(principal, action, resource);";
    if (i % 4 == 0) return "forbid(principal, action == Action::\"read\", resource) when { context.hour < 18 };";
    return i % 2 == 0 ? other_users_permit(i) : delete_forbid(i);
}

struct Workload {
    std::string_view name;
    std::string (*code)(int);
};

constexpr Workload kWorkloads[] = {
    {"mixed", mixed},
    {"quarter-permitting", quarter_permitting},
    {"quarter-forbidding", quarter_forbidding},
};

// The calling thread's CPU time: steadier than the wall clock on a shared machine.
double thread_cpu_us() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

hm::Policy policy(const Workload& workload, int i) {
    hm::Policy p;
    p.id = "policy-" + std::to_string(i);
    p.name = p.id;
    p.active = true;
    p.code = workload.code(i);
    return p;
}

bool run(const Workload& workload, int count) {
    auto service = hm::authz::build_engine().value();
    const auto load_start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (!service->add_policy(policy(workload, i))) {
            std::fprintf(stderr, "%s: policy %d refused\n", std::string(workload.name).c_str(), i);
            return false;
        }
    }
    const double load_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - load_start).count();
    // The best of several batches: on a shared machine the other batches
    // measure the neighbours too.
    constexpr int kBatches = 5;
    const int rounds = count >= 10000 ? 40 : count >= 1000 ? 400 : 4000;
    double best_us = 0;
    double best_cpu_us = 0;
    std::size_t bytes = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        const double cpu_start = thread_cpu_us();
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rounds; ++r) {
            auto request = hm::read_authorization_request(kRequest);
            auto response = service->authorize(*request);
            if (!response) {
                std::fprintf(stderr, "%s: authorize failed\n", std::string(workload.name).c_str());
                return false;
            }
            bytes = hm::to_json_text(*response).size();
        }
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / rounds;
        const double cpu_us = (thread_cpu_us() - cpu_start) / rounds;
        if (batch == 0 || us < best_us) best_us = us;
        if (batch == 0 || cpu_us < best_cpu_us) best_cpu_us = cpu_us;
    }
    std::printf("%-18s %5d policies: %9.2f us per authorize, %9.2f us on the CPU (best of %d batches; %zu response "
                "bytes; %.1f ms to load one by one)\n",
                std::string(workload.name).c_str(), count, best_us, best_cpu_us, kBatches, bytes, load_ms);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view only_workload = argc > 1 ? argv[1] : "";
    const int only_count = argc > 2 ? std::atoi(argv[2]) : 0;
    bool known = only_workload.empty();
    for (const Workload& workload : kWorkloads) {
        if (!only_workload.empty() && workload.name != only_workload) continue;
        known = true;
        for (int count : {10, 100, 1000, 10000}) {
            if (only_count != 0 && count != only_count) continue;
            if (!run(workload, count)) return 1;
        }
    }
    if (!known) {
        std::fprintf(stderr, "unknown workload; one of: mixed, quarter-permitting, quarter-forbidding\n");
        return 2;
    }
}
