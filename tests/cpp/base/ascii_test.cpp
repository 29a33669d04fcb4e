#include "base/ascii.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every byte, so that no byte past 0x7F (a negative char) passes for a digit.
TEST(Ascii, DigitsAndHexValuesOfEveryByte) {
    const std::string hex = "0123456789abcdef";
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const bool digit = byte >= '0' && byte <= '9';
        EXPECT_EQ(base::is_digit(c), digit) << byte;
        const auto lower = hex.find(static_cast<char>(byte >= 'A' && byte <= 'F' ? byte - 'A' + 'a' : byte));
        const int expected = lower == std::string::npos ? -1 : static_cast<int>(lower);
        EXPECT_EQ(base::hex_value(c), expected) << byte;
    }
    EXPECT_FALSE(base::is_digit(-1));  // a reader's end of text
}

}  // namespace
