// Loading policies one by one through the service, then the first request
// (which publishes them), the next request, and a load followed by a request,
// at 10,000 to 100,000 policies. Flat microseconds per policy mean linear
// loading; a load and a request close to the next request alone mean a load
// costs the request after it little.
//
//   bench_load [count]   one size only, e.g. under a profiler
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/load_workload.hpp"
#include "core/authz/authz_service.hpp"

namespace {

bool run(int count) {
    auto service = hm::authz::build_engine().value();
    const hm::AuthorizationRequest ask = bench::level_request();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        if (!service->add_policy(bench::numbered_policy(i))) return false;
    const double load_ms = bench::ms_since(start);
    start = std::chrono::steady_clock::now();
    if (!service->authorize(ask)) return false;
    const double first_ms = bench::ms_since(start);
    start = std::chrono::steady_clock::now();
    if (!service->authorize(ask)) return false;
    const double later_ms = bench::ms_since(start);
    constexpr int kMixed = 20;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMixed; ++i)
        if (!service->add_policy(bench::numbered_policy(count + i)) || !service->authorize(ask)) return false;
    const double mixed_ms = bench::ms_since(start) / kMixed;
    std::printf("%7d policies: %6.1f us per policy loaded (%7.1f ms), first request %7.2f ms, "
                "next %6.2f ms, a load and a request %6.2f ms\n",
                count, load_ms * 1000 / count, load_ms, first_ms, later_ms, mixed_ms);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    for (int count : {10'000, 40'000, 100'000}) {
        if (only != 0 && count != only) continue;
        if (!run(count)) {
            std::fprintf(stderr, "%d policies: a load or a request failed\n", count);
            return 1;
        }
    }
}
