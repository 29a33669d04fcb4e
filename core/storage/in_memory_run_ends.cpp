/*
 * Records when runs end, keyed by run id and by an optional secondary id, and answers the earliest
 * end known for a set of ids. record_run_end passes each id to keep_earliest, which only ever
 * moves a stored end earlier. run_end_of takes the earliest hit in each map, then the earlier of
 * the two, and is empty when neither map holds any of the ids.
 */
#include "core/storage/in_memory_run_ends.hpp"

#include <algorithm>

namespace hm::storage {
namespace {

// Keeps the earlier of the end already held and this one: a late duplicate
// report must not move a run's end forward.
void keep_earliest(RecordMap<Instant>& ends, const std::string& id, Instant ended_at) {
    // Empty ids are skipped, so a RunEnd with an empty run_id can still record its secondary id.
    if (id.empty()) return;
    ends.write([&](auto& map) {
        auto [it, inserted] = map.try_emplace(id, ended_at);
        // A stored 10:05 with a report of 10:07 keeps 10:05; a report of 10:02 replaces it.
        if (!inserted) it->second = std::min(it->second, ended_at);
    });
}

std::optional<Instant> earliest_of(const RecordMap<Instant>& ends, const std::vector<std::string>& ids) {
    return ends.read([&](const auto& map) {
        std::optional<Instant> earliest;
        for (const std::string& id : ids) {
            auto it = map.find(id);
            if (it != map.end() && (!earliest || it->second < *earliest)) earliest = it->second;
        }
        return earliest;
    });
}

}  // namespace

Result<void> InMemoryRunEnds::record_run_end(const RunEnd& end) {
    keep_earliest(by_run_id_, end.run_id, end.ended_at);
    if (end.secondary_id) keep_earliest(by_secondary_id_, *end.secondary_id, end.ended_at);
    return {};
}

Result<std::optional<Instant>> InMemoryRunEnds::run_end_of(const RunEndQuery& query) const {
    const std::optional<Instant> by_run = earliest_of(by_run_id_, query.run_ids);
    const std::optional<Instant> by_secondary = earliest_of(by_secondary_id_, query.secondary_ids);
    if (by_run && by_secondary) return std::min(*by_run, *by_secondary);
    return by_run ? by_run : by_secondary;
}

bool InMemoryRunEnds::has_run_ended(std::string_view run_id) const {
    return by_run_id_.read([&](const auto& map) { return map.contains(run_id); });
}

}  // namespace hm::storage
