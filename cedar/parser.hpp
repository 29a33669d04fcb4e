// Parsing policies and expressions from Cedar text.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cedar/ast.hpp"
#include "cedar/error.hpp"
#include "cedar/policy.hpp"

namespace cedar {

// Deepest nesting of expressions inside expressions: parentheses, set and
// record literals, call arguments, `if` branches.
inline constexpr std::size_t max_nesting = 128;
// Tallest expression tree; bounds the evaluator's recursion as well.
inline constexpr std::size_t max_expr_height = 512;

// Exactly one static policy (templates are refused). Without an id the
// policy is called "policy0".
[[nodiscard]] std::expected<Policy, ParseError> parse_policy(std::string_view text,
                                                             std::optional<std::string> id = std::nullopt);

// Any number of static policies, named policy0, policy1, ... in order.
[[nodiscard]] std::expected<std::vector<Policy>, ParseError> parse_policies(std::string_view text);

// A single expression, e.g. for tests and tools.
[[nodiscard]] std::expected<Expr, ParseError> parse_expression(std::string_view text);

}  // namespace cedar
