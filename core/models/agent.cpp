/*
 * Maps each TrustState to its lowercase text; a value outside the four enumerators falls through
 * the switch to "unverified".
 */
#include "core/models/agent.hpp"

namespace hm {

std::string_view trust_state_text(TrustState state) noexcept {
    switch (state) {
        case TrustState::Unverified: return "unverified";
        case TrustState::Trusted: return "trusted";
        case TrustState::Quarantined: return "quarantined";
        case TrustState::Revoked: return "revoked";
    }
    return "unverified";
}

}  // namespace hm
