/*
 * Turns policy text into a vector of tokens whose text views point into the source, skipping ASCII
 * white space, the listed Unicode white space characters and // comments. A successful run always
 * ends with one Tok::End token. On the first bad character, unterminated string or invalid slot,
 * tokenize stops and returns a ParseError, located by error_at as a 1-based line and column.
 * describe gives the wording for each token kind, used in messages such as "expected X, found Y".
 */
#include "cedar/lexer.hpp"

#include <string>

#include "cedar/identifier.hpp"

namespace cedar {

namespace {

// Byte length of the non-ASCII white space character (Unicode White_Space:
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000) starting at src[i], or 0.
std::size_t unicode_space_length(std::string_view src, std::size_t i) {
    // Reads past the end of the source as 0, so a truncated sequence at the end of the text fails
    // every match below instead of reading out of range.
    auto byte = [&](std::size_t k) { return i + k < src.size() ? static_cast<unsigned char>(src[i + k]) : 0u; };
    const unsigned b0 = byte(0);
    // The 0xC2 lead starts a two-byte sequence; every other matched lead starts a three-byte one.
    if (b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
    if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;
    // The `<= 0x8A` test also admits third bytes below 0x80, which cannot continue a sequence; the
    // check on the next line turns those into 0, so such bytes fall through to the "unexpected
    // character" error in tokenize.
    if (b0 == 0xE2 && byte(1) == 0x80 && (byte(2) <= 0x8A || byte(2) == 0xA8 || byte(2) == 0xA9 || byte(2) == 0xAF))
        return byte(2) >= 0x80 ? 3 : 0;
    if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;
    if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;
    return 0;
}

}  // namespace

// Gives the wording used in "expected X, found Y" messages; punctuation is wrapped in backticks so
// it stands out in the message text.
std::string_view describe(Tok kind) noexcept {
    switch (kind) {
        case Tok::Ident: return "identifier";
        case Tok::Int: return "integer literal";
        case Tok::Str: return "string literal";
        case Tok::Slot: return "template slot";
        case Tok::LParen: return "`(`";
        case Tok::RParen: return "`)`";
        case Tok::LBracket: return "`[`";
        case Tok::RBracket: return "`]`";
        case Tok::LBrace: return "`{`";
        case Tok::RBrace: return "`}`";
        case Tok::Comma: return "`,`";
        case Tok::Semi: return "`;`";
        case Tok::Colon: return "`:`";
        case Tok::ColonColon: return "`::`";
        case Tok::Dot: return "`.`";
        case Tok::At: return "`@`";
        case Tok::EqEq: return "`==`";
        case Tok::NotEq: return "`!=`";
        case Tok::Lt: return "`<`";
        case Tok::Le: return "`<=`";
        case Tok::Gt: return "`>`";
        case Tok::Ge: return "`>=`";
        case Tok::AndAnd: return "`&&`";
        case Tok::OrOr: return "`||`";
        case Tok::Plus: return "`+`";
        case Tok::Minus: return "`-`";
        case Tok::Star: return "`*`";
        case Tok::Slash: return "`/`";
        case Tok::Percent: return "`%`";
        case Tok::Bang: return "`!`";
        case Tok::Assign: return "`=`";
        case Tok::End: return "end of input";
    }
    // Reached only for a value outside the enumerators listed above.
    return "token";
}

ParseError error_at(std::string_view source, std::size_t offset, std::string message) {
    if (offset > source.size()) offset = source.size();
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (source[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return ParseError{std::move(message), line, column};
}

// Every token's text is a view into `src`, so the source must outlive the returned tokens.
std::expected<std::vector<Token>, ParseError> tokenize(std::string_view src) {
    std::vector<Token> out;
    // Only a guess at the token count, to limit reallocations; the vector still grows if needed.
    out.reserve(src.size() / 3 + 1);
    std::size_t i = 0;
    const std::size_t n = src.size();
    // Moves `i` past the pushed token, so each branch below ends with `continue` or `break` and
    // never advances `i` by hand.
    auto push = [&](Tok k, std::size_t start, std::size_t len) {
        out.push_back(Token{k, src.substr(start, len), start});
        i = start + len;
    };
    // The checks run in a fixed order: ASCII white space, comments, Unicode white space, then
    // tokens. A single '/' therefore reaches the switch as Tok::Slash.
    while (i < n) {
        char c = src[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            // A comment runs to the end of the line, which either \n or \r ends.
            while (i < n && src[i] != '\n' && src[i] != '\r') ++i;
            continue;
        }
        if (std::size_t len = unicode_space_length(src, i)) {
            i += len;
            continue;
        }
        std::size_t start = i;
        // Identifiers take precedence over keywords here; words such as `permit` or `in` are plain
        // Tok::Ident tokens, and the parser tells them apart by their text.
        if (is_ident_start(c)) {
            std::size_t j = i + 1;
            while (j < n && is_ident_char(src[j])) ++j;
            push(Tok::Ident, start, j - start);
            continue;
        }
        // Only unsigned digit runs; a leading '-' becomes its own Tok::Minus, which the parser
        // folds into the literal. "12ab" gives an Int followed by an Ident.
        if (c >= '0' && c <= '9') {
            std::size_t j = i + 1;
            while (j < n && src[j] >= '0' && src[j] <= '9') ++j;
            push(Tok::Int, start, j - start);
            continue;
        }
        // The token keeps both quotes and its escapes undecoded; the parser strips the quotes and
        // unescapes the rest. A backslash as the last byte can push `j` past `n`, which the `j >=
        // n` check below still reports as unterminated.
        if (c == '"') {
            std::size_t j = i + 1;
            while (j < n && src[j] != '"') {
                if (src[j] == '\\') ++j;  // the escaped character never ends the string
                ++j;
            }
            if (j >= n) return std::unexpected(error_at(src, start, "unterminated string literal"));
            push(Tok::Str, start, j + 1 - start);
            continue;
        }
        // A lone `?` gives an empty word and is refused like any other unknown slot name.
        if (c == '?') {
            std::size_t j = i + 1;
            while (j < n && is_ident_char(src[j])) ++j;
            auto word = src.substr(i + 1, j - i - 1);
            if (word != "principal" && word != "resource")
                return std::unexpected(error_at(src, start, "invalid template slot `?" + std::string(word) +
                                                                "`: only ?principal and ?resource exist"));
            push(Tok::Slot, start, j - start);
            continue;
        }
        // True when the byte after the current one is `next`, and false at the end of the source.
        auto two = [&](char next) { return i + 1 < n && src[i + 1] == next; };
        switch (c) {
            case '(': push(Tok::LParen, start, 1); break;
            case ')': push(Tok::RParen, start, 1); break;
            case '[': push(Tok::LBracket, start, 1); break;
            case ']': push(Tok::RBracket, start, 1); break;
            case '{': push(Tok::LBrace, start, 1); break;
            case '}': push(Tok::RBrace, start, 1); break;
            case ',': push(Tok::Comma, start, 1); break;
            case ';': push(Tok::Semi, start, 1); break;
            case '.': push(Tok::Dot, start, 1); break;
            case '@': push(Tok::At, start, 1); break;
            case '+': push(Tok::Plus, start, 1); break;
            case '-': push(Tok::Minus, start, 1); break;
            case '*': push(Tok::Star, start, 1); break;
            case '/': push(Tok::Slash, start, 1); break;
            case '%': push(Tok::Percent, start, 1); break;
            case ':':
                if (two(':')) push(Tok::ColonColon, start, 2);
                else push(Tok::Colon, start, 1);
                break;
            case '=':
                if (two('=')) push(Tok::EqEq, start, 2);
                else push(Tok::Assign, start, 1);
                break;
            case '!':
                if (two('=')) push(Tok::NotEq, start, 2);
                else push(Tok::Bang, start, 1);
                break;
            case '<':
                if (two('=')) push(Tok::Le, start, 2);
                else push(Tok::Lt, start, 1);
                break;
            case '>':
                if (two('=')) push(Tok::Ge, start, 2);
                else push(Tok::Gt, start, 1);
                break;
            case '&':
                // Cedar has no single `&` or `|` operator, so each one is an error instead of a
                // token.
                if (!two('&')) return std::unexpected(error_at(src, start, "unexpected character `&` (did you mean `&&`?)"));
                push(Tok::AndAnd, start, 2);
                break;
            case '|':
                if (!two('|')) return std::unexpected(error_at(src, start, "unexpected character `|` (did you mean `||`?)"));
                push(Tok::OrOr, start, 2);
                break;
            default: {
                std::string shown;
                // Printable ASCII is quoted as-is; any other byte, including each byte of a
                // multi-byte character that is not white space, is shown as two lowercase hex
                // digits.
                if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f)
                    shown = std::string("`") + c + "`";
                else
                    shown = "byte 0x" + std::string(1, "0123456789abcdef"[(static_cast<unsigned char>(c) >> 4)]) +
                            std::string(1, "0123456789abcdef"[static_cast<unsigned char>(c) & 15]);
                return std::unexpected(error_at(src, start, "unexpected character " + shown));
            }
        }
    }
    // The End token has empty text at offset `n`. The parser's peek and next depend on it being
    // last, and error_at places it at the end of the source.
    out.push_back(Token{Tok::End, src.substr(n, 0), n});
    return out;
}

}  // namespace cedar
