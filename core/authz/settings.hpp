// The two settings an engine reads from the environment when it is built.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace hm::authz {

enum class UnattributedRunMode : std::uint8_t { Observe = 0, Enforce = 1 };

// "enforce" in any ASCII letter case, white space around it ignored; anything
// else, unset included, is observe.
[[nodiscard]] UnattributedRunMode unattributed_run_mode(std::optional<std::string_view> value) noexcept;
// 0 to 600 decimal seconds, one leading "+" allowed; anything else is 60 s.
[[nodiscard]] std::chrono::seconds run_ends_ready_grace(std::optional<std::string_view> value) noexcept;

// The same, read from HM_VESK_UNATTRIBUTED_RUN_MODE / HM_VESK_RUN_ENDS_READY_GRACE_SECS.
[[nodiscard]] UnattributedRunMode unattributed_run_mode_from_env() noexcept;
[[nodiscard]] std::chrono::seconds run_ends_ready_grace_from_env() noexcept;

// What a service keeps of its construction: when it started and the two
// settings; no step of the road consults them.
struct StartupSettings {
    std::chrono::steady_clock::time_point started_at = std::chrono::steady_clock::now();
    std::chrono::seconds run_ends_ready_grace = run_ends_ready_grace_from_env();
    UnattributedRunMode unattributed_run_mode = unattributed_run_mode_from_env();
};

}  // namespace hm::authz
