/*
 * Builds the reader's error texts by joining fixed phrases with the value found, a field name or a
 * length. describe names a Value by the index of its storage variant, so the order of its cases
 * must match the order of that variant's alternatives.
 */
#include "core/json/messages.hpp"

#include <charconv>
#include <cmath>

#include "core/json/debug_text.hpp"
#include "core/json/write.hpp"

namespace hm::json::msg {
namespace {

std::string join(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
    std::string out;
    // Reserves the exact total, so the four appends never reallocate.
    out.reserve(a.size() + b.size() + c.size() + d.size());
    out.append(a).append(b).append(c).append(d);
    return out;
}

template <class Int>
void append_int(Int n, std::string& out) {
    // 24 bytes hold any 64-bit integer in decimal with its sign (at most 20 digits plus a minus),
    // so to_chars always has room.
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end);
}

}  // namespace

std::string invalid_type(std::string_view found, std::string_view expected) {
    return join("invalid type: ", found, ", expected ", expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return join("invalid value: ", found, ", expected ", expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    std::string out = "invalid length ";
    append_int(length, out);
    out.append(", expected ").append(expected);
    return out;
}

std::string missing_field(std::string_view name) { return join("missing field `", name, "`", ""); }

std::string duplicate_field(std::string_view name) { return join("duplicate field `", name, "`", ""); }

std::string describe_string(std::string_view text) {
    std::string out = "string \"";
    out.reserve(text.size() + 10);
    append_debug_escaped(text, SingleQuote::Keep, out);
    out += '"';
    return out;
}

std::string describe_double(double d) {
    std::string out = "floating point `";
    // NaN and the infinities get fixed names. Other values use the writer's number text, for
    // example floating point `1.5`.
    if (std::isnan(d)) out += "NaN";
    else if (std::isinf(d)) out += d < 0 ? "-inf" : "inf";
    else write_double(d, out);
    out += '`';
    return out;
}

std::string describe(const Value& value) {
    switch (value.storage().index()) {
        case 0: return "null";
        case 1: return value.as_bool() ? "boolean `true`" : "boolean `false`";
        case 2: {
            std::string out = "integer `";
            append_int(value.as_u64(), out);
            return out += '`';
        }
        case 3: {
            std::string out = "integer `";
            append_int(value.as_i64(), out);
            return out += '`';
        }
        case 4: return describe_double(value.as_f64());
        case 5: return describe_string(value.as_string());
        case 6: return "sequence";
        // Every index past 6 is named a map.
        default: return "map";
    }
}

}  // namespace hm::json::msg
