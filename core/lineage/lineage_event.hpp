// A lineage event: the header that says whose execution, agent, session and
// tenant it concerns, and the payload of its kind. Only the payload is ever
// written out; the header travels with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/value.hpp"
#include "core/models/authorization.hpp"
#include "core/models/authz_error.hpp"
#include "core/lineage/event_kind.hpp"
#include "core/lineage/event_payload.hpp"

namespace hm::lineage {

struct ClaimsSubject {
    std::string issuer{};
    std::string subject{};
    friend bool operator==(const ClaimsSubject&, const ClaimsSubject&) = default;
};

// A header record that no component of this engine fills.
struct ExtraRecord {
    std::string first{};
    std::string second{};
    std::string third{};
    std::string fourth{};
    friend bool operator==(const ExtraRecord&, const ExtraRecord&) = default;
};

struct LineageEvent {
    std::string event_id{};  // "evt_" and a version-4 UUID
    std::string execution_id{};
    std::optional<std::string> parent_execution_id{};
    std::optional<std::string> root_execution_id{};
    std::string agent_id{};
    std::optional<std::string> extra_text_a{};
    std::optional<std::string> session_id{};
    std::optional<std::string> extra_text_b{};
    std::optional<std::string> tenant_id{};
    std::optional<json::Object> metadata{};  // {"source": emitting component} once a builder sets it
    // Copied from the request's identity claims, which only a server side attaches.
    std::optional<ClaimsSubject> claims_subject{};
    std::optional<std::vector<std::string>> claims_list{};
    std::optional<std::vector<std::string>> claims_entitlements{};  // never an empty list
    std::optional<std::string> claims_text{};
    std::optional<json::Value> claims_record{};
    std::optional<ExtraRecord> extra_record{};
    json::Object attributes{};
    EventPayload payload{};
    Instant emitted_at{};

    // The kind is the payload's, so the two cannot disagree.
    [[nodiscard]] EventKind kind() const noexcept { return kind_of(payload); }

    // A fresh header (new event id, emitted now, every optional field absent)
    // carrying `payload`. Fails only when no random id can be drawn.
    [[nodiscard]] static Result<LineageEvent> create(std::string execution_id, std::string agent_id,
                                                     EventPayload payload);
    // The same with the empty payload of `kind`, for the caller to fill; also
    // fails for a value outside the 27 kinds.
    [[nodiscard]] static Result<LineageEvent> create(EventKind kind, std::string execution_id,
                                                     std::string agent_id);
    // A decision event whose payload holds the four texts and nothing else yet.
    [[nodiscard]] static Result<LineageEvent> policy_decision_made(std::string execution_id, std::string agent_id,
                                                                   std::string principal, std::string action,
                                                                   std::string resource, std::string decision);

    // metadata = {"source": source}.
    void set_source(std::string source);
    // Copies what the request's identity claims tell: issuer and subject with
    // the group and entitlement lists when there is an issuer, then the
    // session text and the nested record when present.
    void copy_claims(const CallerClaims& claims);
};

// The "source" texts of the components that emit events.
inline constexpr std::string_view kAuthzSource = "hm-vesk.authz";
inline constexpr std::string_view kSpawnHandlerSource = "hm-vesk.spawn_handler";
// "hm-vesk.authz." and the effect's name, such as "hm-vesk.authz.escalate".
[[nodiscard]] std::string governance_source(std::string_view effect_name);

}  // namespace hm::lineage
