// Time per id: a version-4 UUID from the thread's random pool, and the same as
// the "exec_…" text an answer carries.
//
//   bench_ids [ids per batch]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/json/uuid.hpp"

namespace {

constexpr int kBatches = 15;

// Best of kBatches batches of `ids` calls of `draw`, in nanoseconds per id;
// negative when an id fails.
template <class Draw>
double best_ns_per_id(long ids, Draw draw) {
    double best = 1e300;
    for (int batch = 0; batch < kBatches; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < ids; ++i)
            if (!draw()) return -1;
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / static_cast<double>(ids));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const long ids = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    if (ids <= 0) {
        std::fprintf(stderr, "usage: bench_ids [ids per batch]\n");
        return 2;
    }
    unsigned sink = 0;
    const double uuid = best_ns_per_id(ids, [&] {
        const auto id = hm::Uuid::new_v4();
        if (id) sink += id->bytes()[0];
        return id.has_value();
    });
    const double text = best_ns_per_id(ids, [&] {
        const auto id = hm::Uuid::new_v4();
        if (id) sink += static_cast<unsigned char>(id->prefixed_text("exec_")[5]);
        return id.has_value();
    });
    if (uuid < 0 || text < 0) {
        std::fprintf(stderr, "the system could not supply random bytes\n");
        return 1;
    }
    std::printf("Uuid::new_v4          %7.1f ns per id (%.1f M ids/s)\n", uuid, 1e3 / uuid);
    std::printf("new_v4 + exec_ text   %7.1f ns per id (%.1f M ids/s)\n", text, 1e3 / text);
    std::printf("(best of %d batches of %ld ids; checksum %u)\n", kBatches, ids, sink);
}
