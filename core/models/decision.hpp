// Cedar's two decisions as the engine carries them; their texts are written
// only where a response or an event becomes JSON.
#pragma once

#include <cstdint>
#include <string_view>

namespace hm {

enum class Decision : std::uint8_t { Allow, Deny };

[[nodiscard]] constexpr std::string_view decision_text(Decision decision) noexcept {
    return decision == Decision::Allow ? "Allow" : "Deny";
}

}  // namespace hm
