/*
 * Tests that trimming and tokenizing treat every Unicode White_Space code point in UTF-8 as space,
 * and nothing else.
 */
#include "core/json/white_space.hpp"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(WhiteSpace, TrimsEveryUnicodeWhiteSpaceCharacter) {
    const std::string all =
        " \t\n\v\f\r\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000";
    EXPECT_EQ(trim_white_space(all + "a b" + all), "a b");
    EXPECT_EQ(trim_white_space(all), "");
    // Zero-width space and non-breaking hyphen are not White_Space.
    EXPECT_EQ(trim_white_space("\u200bx\u2011"), "\u200bx\u2011");
    // The trailing no-break space is removed while the multi-byte é before it is kept whole.
    EXPECT_EQ(trim_white_space("\u00e9\u00a0"), "\u00e9");
}

TEST(WhiteSpace, TokensAreMaximalNonSpaceRuns) {
    using Tokens = std::vector<std::string_view>;
    // Tokens are views into the input, and an ideographic space splits tokens just as ASCII spaces
    // do.
    EXPECT_EQ(white_space_tokens("  permit(principal,\n\taction)\u3000x "), (Tokens{"permit(principal,", "action)", "x"}));
    EXPECT_EQ(white_space_tokens(""), Tokens{});
    EXPECT_EQ(white_space_tokens("\u00a0\u00a0"), Tokens{});
    EXPECT_EQ(white_space_tokens("\u00e9t\u00e9"), (Tokens{"\u00e9t\u00e9"}));
}

}  // namespace
}  // namespace hm
