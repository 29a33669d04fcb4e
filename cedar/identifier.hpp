// Lexical rules for identifiers and the escaped display of strings.
#pragma once

#include <string>
#include <string_view>

namespace cedar {

[[nodiscard]] constexpr bool is_ident_start(char c) noexcept {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] constexpr bool is_ident_char(char c) noexcept {
    return is_ident_start(c) || (c >= '0' && c <= '9');
}

// An identifier as the lexer accepts it, reserved or not.
[[nodiscard]] bool is_any_ident(std::string_view text) noexcept;

// Words that cannot name attributes, types or namespaces.
[[nodiscard]] bool is_reserved(std::string_view word) noexcept;

// `text` as a quoted Cedar string literal with escapes for quotes,
// backslashes and control characters.
[[nodiscard]] std::string quote(std::string_view text);

}  // namespace cedar
