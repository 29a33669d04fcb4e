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

#include "core/authz/authz_service.hpp"

namespace {

hm::Policy policy(int i) {
    hm::Policy p;
    p.id = "p" + std::to_string(i);
    p.name = p.id;
    p.active = true;
    p.code = "permit(principal == User::\"u" + std::to_string(i) +
             "\", action == Action::\"read\", resource) when { context.level >= " + std::to_string(i % 5) + " };";
    return p;
}

hm::AuthorizationRequest request() {
    hm::AuthorizationRequest r;
    r.principal = "User::\"u1\"";
    r.action = "Action::\"read\"";
    r.resource = "Document::\"d\"";
    hm::json::Object context;
    context.append_unique("level", hm::json::Value(std::int64_t{4}));
    r.context = hm::json::Value(std::move(context));
    return r;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool run(int count) {
    auto service = hm::authz::build_engine().value();
    const hm::AuthorizationRequest ask = request();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        if (!service->add_policy(policy(i))) return false;
    const double load_ms = ms_since(start);
    start = std::chrono::steady_clock::now();
    if (!service->authorize(ask)) return false;
    const double first_ms = ms_since(start);
    start = std::chrono::steady_clock::now();
    if (!service->authorize(ask)) return false;
    const double later_ms = ms_since(start);
    constexpr int kMixed = 20;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMixed; ++i)
        if (!service->add_policy(policy(count + i)) || !service->authorize(ask)) return false;
    const double mixed_ms = ms_since(start) / kMixed;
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
