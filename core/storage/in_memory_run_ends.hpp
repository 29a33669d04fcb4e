// The run-ends store that lives in process memory: two maps, run id -> end
// and secondary id -> end, each behind its own lock. No operation holds both
// locks at once.
//
// A holder that throws releases its lock on the way out, so no map is ever
// left unusable; the failures a replicated store reports never happen here.
#pragma once

#include "core/storage/record_map.hpp"
#include "core/storage/run_ends_store.hpp"

namespace hm::storage {

class InMemoryRunEnds final : public RunEndsStore {
public:
    InMemoryRunEnds() = default;

    Result<void> record_run_end(const RunEnd& end) override;
    [[nodiscard]] Result<std::optional<Instant>> run_end_of(const RunEndQuery& query) const override;
    [[nodiscard]] bool is_ready() const override { return true; }
    [[nodiscard]] std::uint64_t backlog() const override { return 0; }
    [[nodiscard]] bool has_run_ended(std::string_view run_id) const override;

private:
    RecordMap<Instant> by_run_id_;
    RecordMap<Instant> by_secondary_id_;
};

}  // namespace hm::storage
