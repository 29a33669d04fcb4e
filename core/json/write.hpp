// Compact JSON output: no white space, fixed escaping, fixed number texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/json/value.hpp"

namespace hm::json {

// Appends the compact text of `value` to `out`.
void write(const Value& value, std::string& out);
[[nodiscard]] std::string to_string(const Value& value);

// About how many bytes write() appends, to reserve the output: exact for
// texts without escapes, a fair guess for numbers.
[[nodiscard]] std::size_t size_hint(const Value& value) noexcept;

// Appends `text` as a quoted JSON string: \" \\ \b \f \n \r \t, other control
// characters as \u00xx (lower-case hex), everything else raw.
void write_string(std::string_view text, std::string& out);

// Appends a double: shortest round-trip text, ".0" on integral values,
// exponents as "1e20" / "1.5e-7"; NaN and infinities as null.
void write_double(double d, std::string& out);

}  // namespace hm::json
