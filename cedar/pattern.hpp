// The patterns of `like`: literal text with `*` wildcards matching any run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cedar {

class Pattern {
public:
    void add_literal(char c) { elems_.push_back(static_cast<unsigned char>(c)); }
    void add_wildcard() {
        // Consecutive wildcards match the same as one.
        if (elems_.empty() || elems_.back() != wildcard) elems_.push_back(wildcard);
    }

    // Byte-wise matching agrees with matching on characters for UTF-8 text:
    // a literal can only match at a character boundary.
    [[nodiscard]] bool matches(std::string_view text) const noexcept;

    // Cedar source form, with stars in literals escaped.
    [[nodiscard]] std::string to_cedar() const;

    friend bool operator==(const Pattern&, const Pattern&) = default;

private:
    static constexpr int wildcard = -1;
    std::vector<int> elems_;
};

}  // namespace cedar
