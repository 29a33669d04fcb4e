// The result of a failed scope check.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/subagent_attenuation/scope_dimension.hpp"

namespace hm::subagent {

// Reasons end up in events and answers; this bound keeps them small.
inline constexpr std::size_t kMaxReasonBytes = 512;

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a
// UTF-8 character boundary.
[[nodiscard]] std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) noexcept;

class ScopeViolation {
public:
    // Cuts `reason` to at most kMaxReasonBytes, back to a character boundary.
    ScopeViolation(std::vector<ScopeDimension> violations, std::string reason,
                   std::optional<ReasonCode> reason_code = std::nullopt);

    // One entry per failed check, in the order the checks ran.
    [[nodiscard]] const std::vector<ScopeDimension>& violations() const noexcept { return violations_; }
    // At most kMaxReasonBytes, always whole UTF-8 characters.
    [[nodiscard]] const std::string& reason() const noexcept { return reason_; }
    [[nodiscard]] std::optional<ReasonCode> reason_code() const noexcept { return reason_code_; }

    friend bool operator==(const ScopeViolation&, const ScopeViolation&) = default;

private:
    std::vector<ScopeDimension> violations_;
    std::string reason_;
    std::optional<ReasonCode> reason_code_;
};

}  // namespace hm::subagent
