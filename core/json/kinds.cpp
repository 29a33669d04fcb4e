/*
 * Reads strings, booleans, u32 and instants by two routes. read takes the value straight from a
 * Reader's tokens, and take converts an already parsed Value, moving a string out of it. Both
 * routes share the wording of their refusals. Errors from take are built without a position.
 */
#include "core/json/kinds.hpp"

#include <limits>

namespace hm::json {
namespace {

constexpr std::string_view kDateTime = "an RFC 3339 formatted date and time string";

std::unexpected<Error> wrong_type(const Value& value, std::string_view expected) {
    return std::unexpected(Error{msg::invalid_type(msg::describe(value), expected)});
}

// The u32 check shared by both routes; the message of a refused number.
std::optional<std::string> u32_refusal(const Value& number) {
    // Only an unsigned integer up to 4294967295 passes; a float such as 1.5 is a wrong type, and
    // any other number, such as 4294967296, is an invalid value.
    if (number.is_u64() && number.as_u64() <= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    if (number.is_f64()) return msg::invalid_type(msg::describe(number), "u32");
    return msg::invalid_value(msg::describe(number), "u32");
}

}  // namespace

Expected<void> Kind<std::string>::take(Value& value, std::string& out) {
    if (!value.is_string()) return wrong_type(value, "a string");
    out = std::move(value.as_string());
    return {};
}

Expected<void> Kind<bool>::read(Reader& reader, bool& out) {
    const int c = reader.peek_token();
    // The first letter picks the literal, and read_literal must then match the remaining letters.
    if (c != 't' && c != 'f') return std::unexpected(reader.invalid_type("a boolean"));
    reader.advance();
    out = c == 't';
    return reader.read_literal(out ? "rue" : "alse");
}

Expected<void> Kind<bool>::take(Value& value, bool& out) {
    if (!value.is_bool()) return wrong_type(value, "a boolean");
    out = value.as_bool();
    return {};
}

Expected<void> Kind<std::uint32_t>::read(Reader& reader, std::uint32_t& out) {
    const int c = reader.peek_token();
    // Only a token that can start a number goes on to read_number; anything else is refused as a
    // wrong type without being read.
    if (c != '-' && (c < '0' || c > '9')) return std::unexpected(reader.invalid_type("u32"));
    auto number = reader.read_number();
    if (!number) return std::unexpected(std::move(number.error()));
    if (auto refusal = u32_refusal(*number)) return std::unexpected(reader.error(std::move(*refusal)));
    out = static_cast<std::uint32_t>(number->as_u64());
    return {};
}

Expected<void> Kind<std::uint32_t>::take(Value& value, std::uint32_t& out) {
    if (!value.is_number()) return wrong_type(value, "u32");
    if (auto refusal = u32_refusal(value)) return std::unexpected(Error{std::move(*refusal)});
    out = static_cast<std::uint32_t>(value.as_u64());
    return {};
}

Expected<void> Kind<Instant>::read(Reader& reader, Instant& out) {
    // The string is read in full first, and any parse_datetime message is then passed through
    // reader.error.
    if (reader.peek_token() != '"') return std::unexpected(reader.invalid_type(kDateTime));
    auto text = reader.read_string();
    if (!text) return std::unexpected(std::move(text.error()));
    auto instant = parse_datetime(*text);
    if (!instant) return std::unexpected(reader.error(std::move(instant.error())));
    out = *instant;
    return {};
}

Expected<void> Kind<Instant>::take(Value& value, Instant& out) {
    if (!value.is_string()) return wrong_type(value, kDateTime);
    auto instant = parse_datetime(value.as_string());
    if (!instant) return std::unexpected(Error{std::move(instant.error())});
    out = *instant;
    return {};
}

}  // namespace hm::json
