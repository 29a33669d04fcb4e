// Decoding the escapes of string literals and `like` patterns.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "cedar/pattern.hpp"

namespace cedar {

// `body` is the text between the quotes. Accepts \n \r \t \\ \0 \' \" \xHH
// (up to 7f) and \u{H..} (1 to 6 digits, a Unicode scalar value); refuses a
// raw carriage return. The error names the offending escape.
[[nodiscard]] std::expected<std::string, std::string> unescape_string(std::string_view body);

// As unescape_string, and `\*` is a literal star while `*` is a wildcard.
[[nodiscard]] std::expected<Pattern, std::string> unescape_pattern(std::string_view body);

}  // namespace cedar
