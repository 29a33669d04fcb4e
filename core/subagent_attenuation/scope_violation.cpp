#include "core/subagent_attenuation/scope_violation.hpp"

#include <utility>

namespace hm::subagent {
namespace {

constexpr bool is_continuation_byte(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// A UTF-8 character is at most four bytes, so a boundary lies at most three
// bytes back; stopping there also bounds the walk on malformed text.
constexpr std::size_t kMaxBackSteps = 3;

}  // namespace

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) noexcept {
    if (text.size() <= max_bytes) return text;
    std::size_t cut = max_bytes;
    for (std::size_t steps = 0; steps < kMaxBackSteps && cut > 0 && is_continuation_byte(text[cut]); ++steps) --cut;
    return text.substr(0, cut);
}

ScopeViolation::ScopeViolation(std::vector<ScopeDimension> violations, std::string reason,
                               std::optional<ReasonCode> reason_code)
    : violations_(std::move(violations)), reason_(std::move(reason)), reason_code_(reason_code) {
    reason_.resize(utf8_prefix(reason_, kMaxReasonBytes).size());
}

}  // namespace hm::subagent
