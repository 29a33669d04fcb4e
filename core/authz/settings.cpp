/*
 * Reads two environment settings without ever failing. env_text yields a variable only when it is
 * set and is valid UTF-8. unattributed_run_mode and run_ends_ready_grace parse the text and fall
 * back to their defaults on anything unexpected; the _from_env functions join the two.
 */
#include "core/authz/settings.hpp"

#include <cstdlib>

#include "base/utf8.hpp"
#include "core/json/white_space.hpp"

namespace hm::authz {
namespace {

constexpr std::chrono::seconds kDefaultGrace{60};
constexpr std::uint64_t kMaxGraceSeconds = 600;

// The variable's value when it is set and valid UTF-8.
std::optional<std::string_view> env_text(const char* name) noexcept {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    const std::string_view text(value);
    // Invalid UTF-8 is treated as unset, so the caller gets its default.
    if (!base::is_valid_utf8(text)) return std::nullopt;
    return text;
}

}  // namespace

UnattributedRunMode unattributed_run_mode(std::optional<std::string_view> value) noexcept {
    if (!value) return UnattributedRunMode::Observe;
    const std::string_view word = trim_white_space(*value);
    constexpr std::string_view kEnforce = "enforce";
    // The length is checked first; " Enforce " trims to seven letters, which then compare
    // case-insensitively.
    if (word.size() != kEnforce.size()) return UnattributedRunMode::Observe;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        // Only ASCII letters are lowered, so a non-ASCII look-alike fails.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kEnforce[i]) return UnattributedRunMode::Observe;
    }
    return UnattributedRunMode::Enforce;
}

std::chrono::seconds run_ends_ready_grace(std::optional<std::string_view> value) noexcept {
    if (!value) return kDefaultGrace;
    std::string_view digits = trim_white_space(*value);
    // Only one "+" is dropped; "++5" then fails the digit check and gives 60 s.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // Empty text, or a lone "+", gives the default.
    if (digits.empty()) return kDefaultGrace;
    std::uint64_t seconds = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return kDefaultGrace;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Anything above 600 falls back, so stop before the number could overflow.
        if (seconds > kMaxGraceSeconds) return kDefaultGrace;
        seconds = seconds * 10 + digit;
    }
    // "600" gives 600 s and "0" gives 0 s, while "601" or "6000" gives 60 s.
    if (seconds > kMaxGraceSeconds) return kDefaultGrace;
    return std::chrono::seconds(seconds);
}

UnattributedRunMode unattributed_run_mode_from_env() noexcept {
    return unattributed_run_mode(env_text("HM_VESK_UNATTRIBUTED_RUN_MODE"));
}

std::chrono::seconds run_ends_ready_grace_from_env() noexcept {
    return run_ends_ready_grace(env_text("HM_VESK_RUN_ENDS_READY_GRACE_SECS"));
}

}  // namespace hm::authz
