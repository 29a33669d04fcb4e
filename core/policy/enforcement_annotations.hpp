// What a policy's annotations ask of the engine beyond Allow or Deny: an
// enforcement effect, how an attenuate effect narrows a run's tools, and the
// obligations an allowing decision carries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/value.hpp"
#include "core/models/authz_error.hpp"

namespace hm::policy {

// Annotation name to value, in ascending byte order of the names.
using Annotations = std::map<std::string, std::string, std::less<>>;

enum class EnforcementEffect : std::uint8_t {
    Terminate,
    Quarantine,
    SeverSubtree,
    Revoke,
    Escalate,
    RequireApproval,
    Observe,
    Attenuate,
};

// "terminate", "quarantine", ...: the annotation text that selects the effect.
[[nodiscard]] std::string_view effect_name(EnforcementEffect effect) noexcept;

struct AllowTools {
    std::vector<std::string> tools;
    friend bool operator==(const AllowTools&, const AllowTools&) = default;
};
struct DropTools {
    std::vector<std::string> tools;
    friend bool operator==(const DropTools&, const DropTools&) = default;
};
using Attenuation = std::variant<AllowTools, DropTools>;

struct Obligations {
    std::vector<std::string> redact;
    std::optional<std::uint32_t> max_items;
    std::optional<bool> log_values;
    std::map<std::string, std::string> extra;  // ascending by key

    // Members in the order redact, max_items, log_values, extra; each left
    // out when empty or absent.
    [[nodiscard]] json::Value to_json() const;

    friend bool operator==(const Obligations&, const Obligations&) = default;
};

struct MalformedObligation {
    std::string annotation;
    std::string value;
    std::string_view expected;

    // malformed @name("value"): expected ...
    [[nodiscard]] std::string message() const;
};

[[nodiscard]] std::optional<EnforcementEffect> read_enforcement_effect(const Annotations& annotations);

// Only meaningful when the effect is attenuate; the caller checks that.
[[nodiscard]] std::optional<Attenuation> read_attenuation(const Annotations& annotations);

// The obligations of the `obligate_` annotations; refuses a malformed one and
// any on a forbid.
[[nodiscard]] Result<std::optional<Obligations>> read_obligations(const Annotations& annotations,
                                                                  std::string_view policy_id, bool is_forbid);

// Comma-separated names, trimmed, empty and repeated ones skipped; nothing
// when no name is left.
[[nodiscard]] std::optional<std::vector<std::string>> parse_name_list(std::string_view value);

}  // namespace hm::policy
