// Quoted texts inside scope-violation messages: each text in double quotes
// with `"`, `\` and unprintable characters escaped by a backslash, so a name
// holding a quote or a control character cannot blur the message.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hm::subagent {

// `"text"` with \" \\ \n \r \t \0 and \u{hex} for other characters that
// cannot be printed (controls, format and separator characters, private use,
// noncharacters, combining marks). A byte that is not valid UTF-8 is written
// as \x followed by two hex digits.
void append_debug_quoted(std::string_view text, std::string& out);

// `["a", "b"]`: each entry quoted as above, separated by a comma and a space.
void append_debug_list(std::span<const std::string_view> entries, std::string& out);

// `Some("text")` or `None`.
void append_debug_optional(std::optional<std::string_view> text, std::string& out);

}  // namespace hm::subagent
