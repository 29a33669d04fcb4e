/*
 * Reads IntentCategory and RiskLevel from JSON as either a bare string naming the variant or a
 * one-member object whose key is the name and whose value is null, or a string for the custom
 * category. Both readers share read_enum, passing it a name resolver and the test and builder for
 * the text-carrying variant; RiskLevel has no such variant.
 */
#include "core/models/intent_json.hpp"

#include <optional>

namespace hm::json {
namespace {

// E.g. "unknown variant `urgent`, expected one of `low`, `medium`, `high`, `critical`".
std::string unknown_variant(std::string_view name, std::string_view list) {
    std::string out = "unknown variant `";
    out.append(name).append("`, expected one of ").append(list);
    return out;
}

// A unit variant's value in the object form: null.
Expected<void> read_unit(Reader& reader) {
    // Only null is accepted: once the 'n' is consumed, the rest of the literal "ull" must follow.
    if (reader.peek_token() == 'n') {
        reader.advance();
        return reader.read_literal("ull");
    }
    return std::unexpected(reader.invalid_type("unit"));
}

// Reads an enum at the reader. `resolve` maps a name to its value or to the
// unknown-variant message; `is_newtype` tells the variant that carries a text,
// which `make_newtype` builds from it.
template <class E, class Resolve, class IsNewtype, class MakeNewtype>
Expected<E> read_enum(Reader& reader, Resolve resolve, IsNewtype is_newtype, MakeNewtype make_newtype) {
    switch (reader.peek_token()) {
        case '"': {
            auto name = reader.read_string();
            if (!name) return std::unexpected(std::move(name.error()));
            auto value = resolve(*name);
            if (!value) return std::unexpected(reader.error(std::move(value.error())));
            // A bare "custom" string is refused, because the custom category's text can come only
            // from the object form.
            if (is_newtype(*value))
                return std::unexpected(reader.error(msg::invalid_type("unit variant", "newtype variant")));
            return *value;
        }
        case '{': {
            if (auto r = reader.open(); !r) return std::unexpected(std::move(r.error()));
            const int c = reader.peek_token();
            if (c == Reader::kEnd) return std::unexpected(reader.peek_error(std::string(msg::kEofValue)));
            // An empty object is refused, as is a key that is not a string.
            if (c == '}') return std::unexpected(reader.peek_error(std::string(msg::kExpectedValue)));
            if (c != '"') return std::unexpected(reader.peek_error(std::string(msg::kKeyMustBeString)));
            auto name = reader.read_string();
            if (!name) return std::unexpected(std::move(name.error()));
            auto value = resolve(*name);
            if (!value) return std::unexpected(reader.error(std::move(value.error())));
            if (auto r = reader.read_colon(); !r) return std::unexpected(std::move(r.error()));
            if (is_newtype(*value)) {
                // The custom value must be a string, and it replaces the resolved category, which
                // has no text.
                auto text = Kind<std::string>::read(reader);
                if (!text) return std::unexpected(std::move(text.error()));
                *value = make_newtype(std::move(*text));
            } else if (auto r = read_unit(reader); !r) {
                return std::unexpected(std::move(r.error()));
            }
            // The object must close after its one member; a comma or a second member is refused.
            const int end = reader.peek_token();
            if (end == Reader::kEnd) return std::unexpected(reader.error(std::string(msg::kEofObject)));
            if (end != '}') return std::unexpected(reader.error(std::string(msg::kExpectedValue)));
            reader.advance();
            // Pairs with the earlier open once the closing brace is consumed.
            reader.leave();
            return std::move(*value);
        }
        case Reader::kEnd: return std::unexpected(reader.peek_error(std::string(msg::kEofValue)));
        // Any other token, such as a number or an array, is an expected-value error.
        default: return std::unexpected(reader.peek_error(std::string(msg::kExpectedValue)));
    }
}

}  // namespace

Expected<IntentCategory> Kind<IntentCategory>::read(Reader& reader) {
    return read_enum<IntentCategory>(
        reader,
        [](std::string_view name) -> std::expected<IntentCategory, std::string> {
            if (auto kind = IntentCategory::kind_from_json_name(name)) return IntentCategory(*kind);
            return std::unexpected(unknown_variant(name, IntentCategory::json_name_list()));
        },
        [](const IntentCategory& c) { return c.is_custom(); },
        [](std::string text) { return IntentCategory::custom(std::move(text)); });
}

Expected<RiskLevel> Kind<RiskLevel>::read(Reader& reader) {
    // Risk levels have no text-carrying variant, so the builder returning Medium is never called.
    return read_enum<RiskLevel>(
        reader,
        [](std::string_view name) -> std::expected<RiskLevel, std::string> {
            if (auto level = risk_level_from_json_name(name)) return *level;
            return std::unexpected(unknown_variant(name, risk_level_name_list()));
        },
        [](RiskLevel) { return false; }, [](std::string) { return RiskLevel::Medium; });
}

}  // namespace hm::json
