// Parsing a whole JSON text into a Value.
#pragma once

#include <expected>
#include <string_view>

#include "core/json/error.hpp"
#include "core/json/value.hpp"

namespace hm::json {

// Parses one JSON value followed only by white space. Errors carry the
// reader's exact message and position. A key repeated inside an object keeps
// its first place and takes the last value.
[[nodiscard]] std::expected<Value, Error> parse(std::string_view text);

}  // namespace hm::json
