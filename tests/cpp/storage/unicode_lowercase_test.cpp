#include "core/storage/unicode_lowercase.hpp"

#include <gtest/gtest.h>

namespace hm::storage {
namespace {

TEST(UnicodeLowercase, MapsLikeTheFullDefaultMapping) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"Opal RUBY 42", "opal ruby 42"},
        {"\u00C0\u00C9", "\u00E0\u00E9"},                        // ÀÉ
        {"\u0130stanbul", "i\u0307stanbul"},                     // İ becomes two characters
        {"\u0178\u0100\u0101", "\u00FF\u0101\u0101"},            // Ÿ and an upper/lower pair
        {"\u10A0\U00010400", "\u2D00\U00010428"},                // Georgian and Deseret
        {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},  // ΟΔΟΣ: final sigma
        {"\u03A3", "\u03C3"},                                    // alone: not final
        {"\u03A3\u0391", "\u03C3\u03B1"},                        // word-initial
        {"\u0391\u03A3.", "\u03B1\u03C2."},                      // before punctuation
        {"\u0391\u03A3'\u0391", "\u03B1\u03C3'\u03B1"},          // apostrophe is skipped: a letter follows
        {"A\u0345\u03A3", "a\u0345\u03C2"},                      // combining mark is skipped before it
        {"1\u03A3", "1\u03C3"},                                  // a digit is not cased
    };
    for (const Case& c : cases) EXPECT_EQ(to_lower_full(c.text), c.expected) << c.text;
}

TEST(UnicodeLowercase, CopiesMalformedBytesThrough) {
    EXPECT_EQ(to_lower_full("A\xFF" "B\xC3"), "a\xFF" "b\xC3");
    EXPECT_EQ(to_lower_full("\xC0\xAF" "Z"), "\xC0\xAF" "z");  // overlong form of "/"
}

}  // namespace
}  // namespace hm::storage
