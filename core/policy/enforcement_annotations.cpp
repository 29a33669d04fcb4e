/*
 * Reads a policy's annotation map into typed instructions: the enforcement effect it names, how an
 * attenuate effect narrows tools, and which obligations an Allow carries. Effects are matched
 * against a fixed name table whose index is the enum value. Tool lists and redact lists share one
 * comma-splitting parser that trims names and drops empty and repeated ones. Obligation values are
 * validated strictly, so a malformed one rejects the whole policy with a PolicySyntax error
 * instead of being skipped.
 */
#include "core/policy/enforcement_annotations.hpp"

#include <algorithm>
#include <array>

#include "base/distinct_texts.hpp"
#include "core/json/white_space.hpp"

namespace hm::policy {
namespace {

// The order must match EnforcementEffect's enumerators, because effect_name indexes this table by
// the enum value and read_enforcement_effect casts a matched index back; for example, index 7
// "attenuate" is Attenuate.
constexpr std::array<std::string_view, 8> kEffectNames = {
    "terminate", "quarantine", "sever_subtree", "revoke", "escalate", "require_approval", "observe", "attenuate",
};

constexpr std::string_view kObligationPrefix = "obligate_";

constexpr std::string_view kExpectRedact = "a comma-separated list with at least one non-empty field name";
constexpr std::string_view kExpectMaxItems = "a decimal integer in 1..=4294967295 (ASCII digits only)";
constexpr std::string_view kExpectLogValues = "exactly `true` or `false`";
constexpr std::string_view kExpectName = "a non-empty obligation name after `obligate_`";

const std::string* find(const Annotations& annotations, std::string_view name) {
    auto it = annotations.find(name);
    return it == annotations.end() ? nullptr : &it->second;
}

// For example, " 42 " trims to "42" and gives 42, while "0", "", "-1" and "4294967296" give
// nothing. The bound is checked after every digit, so a long run of digits stops before the 64-bit
// accumulator can overflow.
std::optional<std::uint32_t> parse_max_items(std::string_view value) {
    const std::string_view digits = trim_white_space(value);
    if (digits.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        if (n > 4294967295ULL) return std::nullopt;
    }
    if (n == 0) return std::nullopt;
    return static_cast<std::uint32_t>(n);
}

// Only the exact lowercase words are accepted after trimming; "True" or "1" give nothing.
std::optional<bool> parse_log_values(std::string_view value) {
    const std::string_view word = trim_white_space(value);
    if (word == "true") return true;
    if (word == "false") return false;
    return std::nullopt;
}

// A scan finds the repeats of the few names most lists have for less than
// hashing them costs; a longer list goes on through a hash index, so it is
// read in linear time.
using NameList = base::DistinctTexts<32>;

}  // namespace

std::string_view effect_name(EnforcementEffect effect) noexcept { return kEffectNames[static_cast<std::size_t>(effect)]; }

json::Value Obligations::to_json() const {
    json::Object out;
    if (!redact.empty()) {
        json::Array names;
        for (const std::string& name : redact) names.emplace_back(name);
        out.append_unique("redact", std::move(names));
    }
    if (max_items) out.append_unique("max_items", *max_items);
    if (log_values) out.append_unique("log_values", *log_values);
    if (!extra.empty()) {
        json::Object entries;
        for (const auto& [name, text] : extra) entries.append_unique(name, text);
        out.append_unique("extra", std::move(entries));
    }
    return out;
}

std::string MalformedObligation::message() const {
    std::string out = "malformed @";
    out += annotation;
    out += "(\"";
    out += value;
    out += "\"): expected ";
    out += expected;
    return out;
}

// Names are compared exactly. An absent annotation and an unknown effect name both yield nothing.
std::optional<EnforcementEffect> read_enforcement_effect(const Annotations& annotations) {
    const std::string* value = find(annotations, "enforcement_effect");
    if (value == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < kEffectNames.size(); ++i)
        if (*value == kEffectNames[i]) return static_cast<EnforcementEffect>(i);
    return std::nullopt;
}

// An allow list takes precedence over a drop list, which takes precedence over attenuate_to. An
// allow list that is present but holds no names yields nothing rather than falling through. The
// value "read_only" yields an AllowTools with an empty tool list.
std::optional<Attenuation> read_attenuation(const Annotations& annotations) {
    if (const std::string* allow = find(annotations, "attenuate_allow_tools")) {
        if (auto tools = parse_name_list(*allow)) return AllowTools{std::move(*tools)};
        return std::nullopt;
    }
    if (const std::string* drop = find(annotations, "attenuate_drop_tools")) {
        if (auto tools = parse_name_list(*drop)) return DropTools{std::move(*tools)};
        return std::nullopt;
    }
    if (const std::string* to = find(annotations, "attenuate_to"); to != nullptr && *to == "read_only")
        return AllowTools{};
    return std::nullopt;
}

// The loop runs while start <= size, so a trailing comma produces one last empty piece, which is
// skipped. For example, " a, b,,a," gives the two names a and b, and an empty value gives nothing.
std::optional<std::vector<std::string>> parse_name_list(std::string_view value) {
    NameList names;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) comma = value.size();
        const std::string_view name = trim_white_space(value.substr(start, comma - start));
        if (!name.empty()) names.add(name);
        start = comma + 1;
    }
    if (names.empty()) return std::nullopt;
    return names.copies();
}

// Annotations without the obligate_ prefix are ignored. The three known names are parsed strictly,
// a bare "obligate_" fails, and any other suffix is kept in extra with its trimmed value. The
// forbid check comes after the loop, so a forbid carrying a malformed obligation reports the
// malformed value.
Result<std::optional<Obligations>> read_obligations(const Annotations& annotations, std::string_view policy_id,
                                                    bool is_forbid) {
    Obligations obligations;
    bool any = false;
    auto malformed = [&](const std::string& name, const std::string& value, std::string_view expected) {
        return AuthzError(ErrorKind::PolicySyntax,
                          "policy " + std::string(policy_id) + " rejected: " +
                              MalformedObligation{name, value, expected}.message() +
                              " (a malformed obligation is never silently dropped)");
    };
    for (const auto& [name, value] : annotations) {
        if (!name.starts_with(kObligationPrefix)) continue;
        const std::string_view obligation = std::string_view(name).substr(kObligationPrefix.size());
        if (obligation == "redact") {
            auto fields = parse_name_list(value);
            if (!fields) return std::unexpected(malformed(name, value, kExpectRedact));
            obligations.redact = std::move(*fields);
        } else if (obligation == "max_items") {
            auto n = parse_max_items(value);
            if (!n) return std::unexpected(malformed(name, value, kExpectMaxItems));
            obligations.max_items = *n;
        } else if (obligation == "log_values") {
            auto flag = parse_log_values(value);
            if (!flag) return std::unexpected(malformed(name, value, kExpectLogValues));
            obligations.log_values = *flag;
        } else if (obligation.empty()) {
            return std::unexpected(malformed(name, value, kExpectName));
        } else {
            obligations.extra[std::string(obligation)] = std::string(trim_white_space(value));
        }
        any = true;
    }
    // With no obligate_ annotation the result is an empty optional, not an empty Obligations, and
    // this holds for a permit and a forbid alike.
    if (!any) return std::optional<Obligations>{};
    if (is_forbid)
        return std::unexpected(AuthzError(
            ErrorKind::PolicySyntax,
            "policy " + std::string(policy_id) +
                " rejected: @obligate_* annotations are only valid on a permit; a forbid can never produce an Allow "
                "to obligate"));
    return std::optional<Obligations>(std::move(obligations));
}

}  // namespace hm::policy
