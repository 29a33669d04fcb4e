/*
 * Implements the identifier test, the reserved-word test and string quoting, using the character
 * classes defined inline in the header. quote() works one character at a time and does not depend
 * on the other two.
 */
#include "cedar/identifier.hpp"

#include <array>
#include <cstdio>

namespace cedar {

bool is_any_ident(std::string_view text) noexcept {
    // An empty string is not an identifier. The first character may not be a digit, so "1a" fails
    // while "a1" passes.
    if (text.empty() || !is_ident_start(text.front())) return false;
    for (char c : text)
        if (!is_ident_char(c)) return false;
    return true;
}

bool is_reserved(std::string_view word) noexcept {
    // The search is a linear, exact, case-sensitive scan, so "True" is not reserved.
    static constexpr std::array<std::string_view, 10> reserved = {
        "true", "false", "if", "then", "else", "in", "like", "has", "is", "__cedar"};
    for (auto r : reserved)
        if (r == word) return true;
    return false;
}

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace cedar
