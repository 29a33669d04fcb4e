// Requests beside loads on other threads. Two figures:
//  - a store whose writes take 20 ms: the slowest request, one every
//    millisecond, while 10 such loads run back to back (a request should
//    wait for a merge at most, not for a write);
//  - 100,000 loads one by one, alone and with 3 threads asking all along:
//    the loads' time and the slowest request.
//
//   bench_contention
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/load_workload.hpp"
#include "core/authz/authz_service.hpp"
#include "core/storage/in_memory_policy_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The in-memory store, each write taking `delay`.
class SlowPolicyStore final : public hm::storage::PolicyStore {
public:
    explicit SlowPolicyStore(std::chrono::milliseconds delay) : delay_(delay) {}
    hm::Result<std::optional<hm::Policy>> get_policy(std::string_view id) const override { return inner_.get_policy(id); }
    hm::Result<std::vector<hm::Policy>> list_policies() const override { return inner_.list_policies(); }
    hm::Result<std::vector<hm::Policy>> list_active_policies() const override { return inner_.list_active_policies(); }
    hm::Result<hm::Policy> create_policy(hm::Policy p) override {
        std::this_thread::sleep_for(delay_);
        return inner_.create_policy(std::move(p));
    }
    hm::Result<hm::Policy> update_policy(hm::Policy p) override { return inner_.update_policy(std::move(p)); }
    hm::Result<bool> delete_policy(std::string_view id) override { return inner_.delete_policy(id); }

private:
    std::chrono::milliseconds delay_;
    hm::storage::InMemoryPolicyStore inner_;
};

// Runs `load` on this thread while `askers` threads send requests; returns
// the load's milliseconds and the slowest request's.
std::pair<double, double> loads_beside_requests(hm::authz::AuthzService& service, int askers,
                                                std::chrono::microseconds pause, const std::function<bool()>& load) {
    std::atomic<bool> loading = true;
    std::vector<double> slowest(askers, 0.0);
    std::vector<std::thread> threads;
    const hm::AuthorizationRequest ask = bench::level_request();
    for (int t = 0; t < askers; ++t)
        threads.emplace_back([&, t] {
            while (loading.load()) {
                const auto start = Clock::now();
                if (!service.authorize(ask)) return;
                slowest[t] = std::max(slowest[t], bench::ms_since(start));
                if (pause.count() != 0) std::this_thread::sleep_for(pause);
            }
        });
    const auto start = Clock::now();
    const bool loaded = load();
    const double load_ms = bench::ms_since(start);
    loading = false;
    for (std::thread& thread : threads) thread.join();
    if (!loaded) std::fprintf(stderr, "a load failed\n");
    return {load_ms, askers == 0 ? 0.0 : *std::max_element(slowest.begin(), slowest.end())};
}

}  // namespace

int main() {
    {
        hm::authz::ServiceParts parts;
        parts.storage.policy_store = std::make_shared<SlowPolicyStore>(std::chrono::milliseconds(20));
        auto service = hm::authz::build_engine(std::move(parts)).value();
        const auto [load_ms, slowest_ms] = loads_beside_requests(*service, 1, std::chrono::milliseconds(1), [&] {
            for (int i = 0; i < 10; ++i)
                if (!service->add_policy(bench::numbered_policy(i))) return false;
            return true;
        });
        std::printf("store writes of 20 ms: 10 loads %7.1f ms, slowest request %7.3f ms\n", load_ms, slowest_ms);
    }
    constexpr int kLoads = 100'000;
    for (const int askers : {0, 3}) {
        auto service = hm::authz::build_engine().value();
        const auto [load_ms, slowest_ms] = loads_beside_requests(*service, askers, std::chrono::microseconds(0), [&] {
            for (int i = 0; i < kLoads; ++i)
                if (!service->add_policy(bench::numbered_policy(i))) return false;
            return true;
        });
        std::printf("%d loads with %d threads asking: %7.1f ms, slowest request %7.2f ms\n", kLoads, askers, load_ms,
                    slowest_ms);
        std::fflush(stdout);
    }
}
