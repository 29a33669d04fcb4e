// Remembers when runs ended, so a later question "has this run ended, and
// when?" can be answered. An end may be recorded under a second id as well.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/models/authz_error.hpp"

namespace hm::storage {

// The end of a run as a caller reports it.
struct RunEnd {
    std::string run_id;
    std::optional<std::string> secondary_id;  // a second key for the same end
    Instant ended_at;

    friend bool operator==(const RunEnd&, const RunEnd&) = default;
};

// Which ends to look for: ids among the run ids and ids among the secondary ids.
struct RunEndQuery {
    std::vector<std::string> run_ids;
    std::vector<std::string> secondary_ids;
};

class RunEndsStore {
public:
    virtual ~RunEndsStore() = default;

    // Records the end under its run id and, when present, its secondary id.
    // Each id keeps the earliest end ever recorded for it; empty ids are skipped.
    virtual Result<void> record_run_end(const RunEnd& end) = 0;
    // The earliest end recorded under any of the queried ids; none when no id is known.
    [[nodiscard]] virtual Result<std::optional<Instant>> run_end_of(const RunEndQuery& query) const = 0;
    // Whether the store can answer yet (a replicated store may still be catching up).
    [[nodiscard]] virtual bool is_ready() const = 0;
    // Ends accepted but not yet recorded everywhere.
    [[nodiscard]] virtual std::uint64_t backlog() const = 0;
    // Whether an end is recorded under this run id (secondary ids are not consulted).
    [[nodiscard]] virtual bool has_run_ended(std::string_view run_id) const = 0;

protected:
    RunEndsStore() = default;
    RunEndsStore(const RunEndsStore&) = default;
    RunEndsStore& operator=(const RunEndsStore&) = default;
};

}  // namespace hm::storage
