// Which governance payloads are fit to record. An unfit payload is dropped
// without an event and without an error; the effect itself still counts.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/lineage/event_payload.hpp"

namespace hm::authz {

inline constexpr std::size_t kMaxGovernanceReasonBytes = 2048;
inline constexpr std::size_t kMaxNarrowedTools = 256;
inline constexpr std::size_t kMaxSeverFailureBytes = 128;

// Tenant, agent and policy named, and a reason of 1 to 2048 bytes.
[[nodiscard]] bool governance_notice_fits(std::string_view tenant_id, std::string_view agent_id,
                                          std::string_view policy_id, std::string_view reason) noexcept;

// The rule of the payload's kind. A revoke request is recorded unchecked, so
// that no text of the policy can keep it from being raised; kinds that are
// not governance payloads never fit.
[[nodiscard]] bool governance_payload_fits(const lineage::EventPayload& payload) noexcept;

}  // namespace hm::authz
