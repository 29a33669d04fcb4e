// Text escaped the way debug output shows it: quotes and backslashes behind
// a backslash, \n \r \t \0, and \u{hex} for characters that cannot be
// printed, so a name holding a quote or a control character cannot blur a
// message it is written into.
#pragma once

#include <string>
#include <string_view>

namespace hm {

enum class SingleQuote { Keep, Escape };

// Appends `text` escaped (without surrounding quotes). A byte that is not
// valid UTF-8 is written as \x and two hex digits.
void append_debug_escaped(std::string_view text, SingleQuote single_quote, std::string& out);

}  // namespace hm
