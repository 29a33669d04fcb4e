/*
 * Maps a request's JSON object onto the typed attributes of a Cedar entity. Each entity type has a
 * rule list that names the Cedar attribute, the JSON key it reads and the kind it expects. apply
 * runs the rules in order; when a key is absent or holds another kind, it uses the rule's fallback
 * or leaves the attribute out. Connect entities also derive host and port from an id of the form
 * host:port. A source that is not an object reads as if every key were absent, so only fallbacks
 * are filled.
 */
#include "core/policy/entity_attributes.hpp"

#include <charconv>
#include <initializer_list>
#include <optional>

namespace hm::policy {
namespace {

// The JSON kind a rule accepts; a value of any other kind counts as missing.
enum class Kind { Text, Integer, Boolean, TextList };

// How an attribute is filled when its key is absent or holds another kind.
enum class Fallback { NotSet, EntityId, One, False, Constrained, EmptySet };

// attribute is the Cedar name and key is the JSON member, and the two often differ; for example, a
// Tool's name is read from tool_name.
struct Rule {
    std::string_view attribute;
    std::string_view key;
    Kind kind;
    Fallback fallback = Fallback::NotSet;
};

// Integer accepts a signed value, or an unsigned one up to INT64_MAX, so 2^63 counts as missing. A
// text list keeps only its string elements, so [1,"a"] gives {"a"}, and an array holding no
// strings still counts as present, so its fallback is not used.
std::optional<AttributeValue> read(const json::Object* source, std::string_view key, Kind kind) {
    if (source == nullptr) return std::nullopt;
    const json::Value* value = source->find(key);
    if (value == nullptr) return std::nullopt;
    switch (kind) {
        case Kind::Text:
            if (value->is_string()) return value->as_string();
            break;
        case Kind::Integer:
            if (value->is_i64()) return value->as_i64();
            if (value->is_u64() && value->as_u64() <= static_cast<std::uint64_t>(INT64_MAX))
                return static_cast<std::int64_t>(value->as_u64());
            break;
        case Kind::Boolean:
            if (value->is_bool()) return value->as_bool();
            break;
        case Kind::TextList:
            if (value->is_array()) return json_strings(value->as_array());
            break;
    }
    return std::nullopt;
}

// The final return is reached only for a value outside the enum.
std::optional<AttributeValue> fallback(Fallback f, std::string_view id) {
    switch (f) {
        case Fallback::NotSet: return std::nullopt;
        case Fallback::EntityId: return std::string(id);
        case Fallback::One: return std::int64_t{1};
        case Fallback::False: return false;
        case Fallback::Constrained: return std::string("Constrained");
        case Fallback::EmptySet: return std::vector<std::string>{};
    }
    return std::nullopt;
}

// Attributes are appended in rule order. A rule with no value and a NotSet fallback adds nothing,
// so the output can be shorter than the rule list.
void apply(std::initializer_list<Rule> rules, const json::Object* source, std::string_view id, EntityAttributes& out) {
    for (const Rule& rule : rules) {
        auto value = read(source, rule.key, rule.kind);
        if (!value) value = fallback(rule.fallback, id);
        if (value) out.emplace_back(std::string(rule.attribute), std::move(*value));
    }
}

// A signed decimal: at most one sign, one or more digits, nothing else.
std::optional<std::int64_t> parse_port(std::string_view text) {
    // std::from_chars takes no '+', so the sign is stripped and only '-' is put back. For example,
    // "+443" gives 443 and "-5" gives -5, while "", "+" and "80a" give nothing, as does a value
    // outside the int64 range.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t value = 0;
    // Parse with the sign so that the full negative range is reachable.
    const std::string signed_text = (negative ? "-" : "") + std::string(digits);
    auto [end, ec] = std::from_chars(signed_text.data(), signed_text.data() + signed_text.size(), value);
    if (ec != std::errc() || end != signed_text.data() + signed_text.size()) return std::nullopt;
    return value;
}

// The id is split at its last colon: "db:5432" gives host db and port 5432. An id with no colon
// gives host "unknown" and port 0, and port text that does not parse also gives 0. connect_host
// and connect_port in the source take precedence over the id, and host and port are always
// present.
void connect_attributes(const json::Object* source, std::string_view id, EntityAttributes& out) {
    const std::size_t colon = id.rfind(':');
    auto host = read(source, "connect_host", Kind::Text);
    if (!host) host = colon == std::string_view::npos ? std::string("unknown") : std::string(id.substr(0, colon));
    out.emplace_back("host", std::move(*host));
    auto port = read(source, "connect_port", Kind::Integer);
    if (!port) {
        std::optional<std::int64_t> from_id;
        if (colon != std::string_view::npos) from_id = parse_port(id.substr(colon + 1));
        port = from_id.value_or(0);
    }
    out.emplace_back("port", std::move(*port));
    apply({{"scheme", "connect_scheme", Kind::Text},
           {"resolved_ip", "connect_resolved_ip", Kind::Text},
           {"is_ip_literal", "connect_is_ip_literal", Kind::Boolean}},
          source, id, out);
}

}  // namespace

// Elements that are not strings are dropped without any error.
std::vector<std::string> json_strings(const json::Array& values) {
    std::vector<std::string> texts;
    for (const json::Value& v : values)
        if (v.is_string()) texts.push_back(v.as_string());
    return texts;
}

// Type names are compared case-sensitively, and a type not listed here gets only tenant_id. Bot
// and Service share one rule list, as do Memory and Conversation, and Document and File.
EntityAttributes entity_attributes(std::string_view type, std::string_view id, const json::Value& value) {
    const json::Object* source = value.if_object();
    EntityAttributes out;
    const Rule tenant{"tenant_id", "tenant_id", Kind::Text};
    if (type == "User") {
        apply({{"email", "email", Kind::Text}, {"department", "department", Kind::Text}, tenant}, source, id, out);
    } else if (type == "Tool") {
        // A Tool always has name (the id when missing), risk_level (1 when missing) and
        // requires_approval (false when missing).
        apply({{"name", "tool_name", Kind::Text, Fallback::EntityId},
               {"description", "tool_description", Kind::Text},
               {"category", "tool_category", Kind::Text},
               {"risk_level", "risk_level", Kind::Integer, Fallback::One},
               {"requires_approval", "requires_approval", Kind::Boolean, Fallback::False},
               tenant},
              source, id, out);
    } else if (type == "Agent") {
        // An Agent always has name, trust_level, authority_class ("Constrained" when missing) and
        // both lists (empty sets when missing); the other attributes appear only when their keys
        // hold the right kind.
        apply({{"name", "agent_name", Kind::Text, Fallback::EntityId},
               {"provider", "provider", Kind::Text},
               {"model", "model", Kind::Text},
               {"trust_level", "trust_level", Kind::Integer, Fallback::One},
               {"trust_state", "trust_state", Kind::Text},
               {"owner", "owner", Kind::Text},
               tenant,
               {"authority_class", "authority_class", Kind::Text, Fallback::Constrained},
               {"max_tokens", "max_tokens", Kind::Integer},
               {"capabilities", "capabilities", Kind::TextList, Fallback::EmptySet},
               {"allowed_tools", "allowed_tools", Kind::TextList, Fallback::EmptySet}},
              source, id, out);
    } else if (type == "Bot" || type == "Service") {
        // Unlike an Agent, a Bot or Service gets no fallback for trust_level, so the attribute is
        // absent unless the source holds an integer for it.
        apply({{"name", "name", Kind::Text, Fallback::EntityId},
               {"owner", "owner", Kind::Text},
               tenant,
               {"trust_level", "trust_level", Kind::Integer}},
              source, id, out);
    } else if (type == "API") {
        apply({{"name", "api_name", Kind::Text},
               {"version", "api_version", Kind::Text},
               {"rate_limit", "rate_limit", Kind::Integer},
               tenant},
              source, id, out);
    } else if (type == "Model") {
        apply({{"name", "model_name", Kind::Text},
               {"provider", "model_provider", Kind::Text},
               {"max_tokens", "model_max_tokens", Kind::Integer},
               tenant},
              source, id, out);
    } else if (type == "Memory" || type == "Conversation") {
        apply({{"owner", "conversation_owner", Kind::Text}, tenant}, source, id, out);
    } else if (type == "Document" || type == "File") {
        apply({{"name", "resource_name", Kind::Text},
               {"owner", "resource_owner", Kind::Text},
               tenant,
               {"classification", "classification", Kind::Text}},
              source, id, out);
    } else if (type == "Connect") {
        connect_attributes(source, id, out);
    } else {
        apply({tenant}, source, id, out);
    }
    return out;
}

}  // namespace hm::policy
