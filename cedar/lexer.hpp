// Splits policy text into tokens; white space and // comments are skipped.
#pragma once

#include <expected>
#include <string_view>
#include <vector>

#include "cedar/error.hpp"
#include "cedar/token.hpp"

namespace cedar {

// The tokens of `source`, ending with Tok::End.
[[nodiscard]] std::expected<std::vector<Token>, ParseError> tokenize(std::string_view source);

// Line and column (1-based) of a byte offset, for messages.
[[nodiscard]] ParseError error_at(std::string_view source, std::size_t offset, std::string message);

}  // namespace cedar
