#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

constexpr std::size_t kValid = std::string_view::npos;

// Each boundary of the well-formed ranges, once in a short text and once
// after an ASCII run long enough to take the 8-byte fast path.
TEST(Utf8, FirstInvalidByte) {
    struct Case {
        std::string_view text;
        std::size_t invalid;
    };
    const Case cases[] = {
        {"", kValid},
        {"plain", kValid},
        {"\xC2\x80 \xDF\xBF", kValid},
        {"\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF", kValid},
        {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", kValid},
        {"a\x80", 1},                 // lone continuation byte
        {"a\xC0\xAF", 1},             // overlong two-byte forms
        {"a\xC1\xBF", 1},
        {"ab\xE0\x9F\xBF", 2},        // overlong three-byte form
        {"\xED\xA0\x80", 0},          // surrogate
        {"\xF0\x8F\xBF\xBF", 0},      // overlong four-byte form
        {"\xF4\x90\x80\x80", 0},      // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
        {"\xC3", 0},                  // cut short
        {"\xE2\x82", 0},
        {"\xF0\x9F\x98", 0},
        {"\xE2\x28\xA1", 0},          // a second byte that is no continuation
        {"\xE2\x82\x28", 0},          // a third one
        {"\xC3\xA9\xFF", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::first_invalid_utf8(c.text), c.invalid) << testing::PrintToString(std::string(c.text));
        EXPECT_EQ(base::is_valid_utf8(c.text), c.invalid == kValid);
        const std::string padded = "0123456789abcdef" + std::string(c.text);
        EXPECT_EQ(base::first_invalid_utf8(padded), c.invalid == kValid ? kValid : c.invalid + 16);
    }
}

TEST(Utf8, EncodesEachLengthAndReadsBackValid) {
    struct Case {
        char32_t code_point;
        std::string_view bytes;
    };
    const Case cases[] = {
        {0x0, std::string_view("\0", 1)}, {0x7F, "\x7F"},          {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},              {0x800, "\xE0\xA0\x80"}, {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},         {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        base::append_utf8(out, c.code_point);
        EXPECT_EQ(out, "x" + std::string(c.bytes)) << static_cast<unsigned>(c.code_point);
        EXPECT_TRUE(base::is_valid_utf8(out));
    }
}

// The word loads cover every byte, whatever the length: one byte above 0x7F
// anywhere in a text of 0 to 20 bytes is seen.
TEST(Utf8, IsAsciiSeesEveryByte) {
    for (std::size_t length = 0; length <= 20; ++length) {
        const std::string plain(length, 'a');
        EXPECT_TRUE(base::is_ascii(plain)) << length;
        for (std::size_t at = 0; at < length; ++at)
            for (const char high : {'\x80', '\xFF'}) {
                std::string text = plain;
                text[at] = high;
                EXPECT_FALSE(base::is_ascii(text)) << length << " " << at;
            }
    }
}

}  // namespace
