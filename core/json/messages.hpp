// The reader's message texts: the fixed syntax messages and the builders of
// the messages that name a field, a length or the value found.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace hm::json::msg {

inline constexpr std::string_view kEofList = "EOF while parsing a list";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kEofString = "EOF while parsing a string";
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedIdent = "expected ident";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kExpectedQuote = "expected `\"`";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

// "invalid type: {found}, expected {expected}"
[[nodiscard]] std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
[[nodiscard]] std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
[[nodiscard]] std::string invalid_length(std::size_t length, std::string_view expected);
// "missing field `{name}`"
[[nodiscard]] std::string missing_field(std::string_view name);
// "duplicate field `{name}`"
[[nodiscard]] std::string duplicate_field(std::string_view name);

// How a found value is named in "invalid type" and "invalid value" messages:
// null, boolean `true`, integer `5`, integer `-3`, floating point `1.5`
// (the writer's number text), string "a\"b" (in debug form: quotes and
// backslashes escaped, unprintable characters as \u{hex}), sequence, map.
[[nodiscard]] std::string describe(const Value& value);
[[nodiscard]] std::string describe_string(std::string_view text);
[[nodiscard]] std::string describe_double(double d);

}  // namespace hm::json::msg
