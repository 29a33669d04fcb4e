// The evaluator's type error message, shared with the extension functions.
#pragma once

#include <string>
#include <string_view>

#include "cedar/error.hpp"
#include "cedar/value.hpp"

namespace cedar {

// "type error: expected {expected}, got {actual type}".
[[nodiscard]] inline EvalError type_error(std::string_view expected, const Value& got) {
    return EvalError{"type error: expected " + std::string(expected) + ", got " + std::string(got.type_name())};
}

}  // namespace cedar
