/*
 * Writes texts for violation messages in debug form: double-quoted with escapes by
 * append_debug_escaped (single quotes kept as they are), lists in brackets, optionals as Some(...)
 * or None.
 */
#include "core/subagent_attenuation/debug_quote.hpp"

#include "core/json/debug_text.hpp"

namespace hm::subagent {

void append_debug_quoted(std::string_view text, std::string& out) {
    out.push_back('"');
    append_debug_escaped(text, SingleQuote::Keep, out);
    out.push_back('"');
}

void append_debug_list(std::span<const std::string_view> entries, std::string& out) {
    out.push_back('[');
    bool first = true;
    for (const std::string_view entry : entries) {
        // The separator goes before every entry but the first, so an empty span gives [].
        if (!first) out.append(", ");
        first = false;
        append_debug_quoted(entry, out);
    }
    out.push_back(']');
}

void append_debug_optional(std::optional<std::string_view> text, std::string& out) {
    if (!text) {
        out.append("None");
        return;
    }
    out.append("Some(");
    append_debug_quoted(*text, out);
    out.push_back(')');
}

}  // namespace hm::subagent
