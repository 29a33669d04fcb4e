/*
 * Builds the scope_violation_observed lineage event for a handle. The violation reason is cut and
 * cleaned of control characters, and the payload gets the parent and child agents, the attempted
 * and granted scopes and the dimensions. The tenant and source are set once the event exists.
 */
#include "core/authz/scope_violation_event.hpp"

namespace hm::authz {
namespace {

// Drops U+0000..U+001F and U+007F..U+009F, keeping everything else in order.
std::string without_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The loop walks bytes. C0 controls and DEL are single bytes, while U+0080..U+009F are encoded
    // as 0xC2 followed by 0x80..0x9F, so that pair is dropped whole; "a\xC2\x85b" becomes "ab".
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) continue;
        // A lone 0xC2 at the end, or one followed by any other byte, is kept.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace

Result<lineage::LineageEvent> scope_violation_event(const subagent::RunHandle& handle,
                                                    subagent::RequestedScope attempted,
                                                    const subagent::ScopeViolation& violation,
                                                    std::optional<std::string_view> tenant,
                                                    std::string_view execution_id) {
    // The reason is cut before it is cleaned, so the result can be shorter than the limit but
    // never longer.
    std::string reason = without_control_characters(subagent::utf8_prefix(violation.reason(), subagent::kMaxReasonBytes));
    // A reason that is empty after cleaning falls back to the event name.
    if (reason.empty()) reason = "scope_violation_observed";

    lineage::ScopeViolationObserved payload;
    payload.parent_agent_id = handle.parent_agent_id;
    payload.child_agent_id = handle.agent_id;
    payload.attempted_scope = std::move(attempted);
    payload.parent_effective_scope = handle.granted_scope;
    payload.violations = violation.violations();
    payload.reason = std::move(reason);

    // The event is keyed by execution id and child agent id; a creation error is returned as it
    // is.
    auto event = lineage::LineageEvent::create(std::string(execution_id), handle.agent_id.to_string(), std::move(payload));
    if (!event) return event;
    // The tenant from the caller's context wins over the handle's own tenant.
    event->tenant_id = tenant ? std::string(*tenant) : handle.tenant_id;
    event->set_source(std::string(lineage::kSpawnHandlerSource));
    return event;
}

}  // namespace hm::authz
