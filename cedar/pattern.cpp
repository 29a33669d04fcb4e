/*
 * Matches text against a `like` pattern and writes the pattern back as a quoted Cedar string,
 * escaping literal stars so they stay distinct from wildcards.
 */
#include "cedar/pattern.hpp"

namespace cedar {

bool Pattern::matches(std::string_view text) const noexcept {
    // Greedy match remembering the last wildcard; linear unless it backtracks.
    std::size_t p = 0, t = 0;
    // npos means no wildcard has been seen yet, so a mismatch fails at once instead of
    // backtracking.
    std::size_t star_p = std::string_view::npos, star_t = 0;
    const std::size_t np = elems_.size(), nt = text.size();
    while (t < nt) {
        if (p < np && elems_[p] == wildcard) {
            star_p = p++;
            star_t = t;
        } else if (p < np && elems_[p] == static_cast<unsigned char>(text[t])) {
            ++p;
            ++t;
        } else if (star_p != std::string_view::npos) {
            // Let the last wildcard swallow one more character and retry just after it; for "a*c"
            // on "abc", 'c' fails against 'b', so star_t becomes 2 and 'c' then matches.
            p = star_p + 1;
            t = ++star_t;
        } else {
            return false;
        }
    }
    while (p < np && elems_[p] == wildcard) ++p;
    // Wildcards left at the end of the pattern match the empty rest of the text.
    return p == np;
}

std::string Pattern::to_cedar() const {
    std::string out = "\"";
    for (int e : elems_) {
        if (e == wildcard) {
            out += '*';
            continue;
        }
        // Every other element holds a byte from 0 to 255, so it converts back to char losslessly.
        char c = static_cast<char>(e);
        switch (c) {
            case '*': out += "\\*"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

}  // namespace cedar
