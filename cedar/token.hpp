// Tokens of the policy language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace cedar {

enum class Tok : std::uint8_t {
    Ident,  // any identifier, reserved words included
    Int,    // digits only; the sign is a separate token
    Str,    // text keeps its quotes and escapes
    Slot,   // ?principal or ?resource
    LParen, RParen, LBracket, RBracket, LBrace, RBrace,
    Comma, Semi, Colon, ColonColon, Dot, At,
    EqEq, NotEq, Lt, Le, Gt, Ge, AndAnd, OrOr,
    Plus, Minus, Star, Slash, Percent, Bang, Assign,
    End,
};

struct Token {
    Tok kind;
    std::string_view text;
    std::size_t offset;  // byte offset in the source
};

// How a token kind reads in messages, e.g. "`(`" or "identifier".
[[nodiscard]] std::string_view describe(Tok kind) noexcept;

}  // namespace cedar
