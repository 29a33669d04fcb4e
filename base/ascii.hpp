// ASCII character classes. <cctype> would consult the locale and is undefined
// for negative chars; text here is UTF-8, where only ASCII bytes are digits.
#pragma once

namespace base {

// Takes an int so that a reader's end-of-text marker (-1) is simply no digit.
[[nodiscard]] constexpr bool is_digit(int c) noexcept { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit of either case, or -1.
[[nodiscard]] constexpr int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace base
