#include "core/json/messages.hpp"

#include <charconv>
#include <cmath>

#include "core/json/write.hpp"

namespace hm::json::msg {
namespace {

std::string join(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size() + d.size());
    out.append(a).append(b).append(c).append(d);
    return out;
}

template <class Int>
void append_int(Int n, std::string& out) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end);
}

void append_hex(unsigned n, std::string& out) {
    char buf[8];
    const auto end = std::to_chars(buf, buf + sizeof buf, n, 16).ptr;
    out.append(buf, end);
}

// Length of the UTF-8 sequence starting at text[i] and its code point; a
// malformed byte counts as one byte standing for itself.
unsigned decode_utf8(std::string_view text, std::size_t i, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    length = 1;
    if (b0 < 0x80) return b0;
    const std::size_t need = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    if (need == 1 || i + need > text.size()) return b0;
    unsigned cp = b0 & (0x7F >> need);
    for (std::size_t k = 1; k < need; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return b0;
        cp = (cp << 6) | (b & 0x3F);
    }
    length = need;
    return cp;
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

// Quoted the way the established reader's messages quote a string: \0 \t \r \n
// \" \\ as two characters, other control characters (C0, DEL, C1) as \u{hex}.
std::string describe_string(std::string_view text) {
    std::string out = "string \"";
    out.reserve(text.size() + 10);
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const unsigned cp = decode_utf8(text, i, length);
        switch (cp) {
            case 0: out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
                    out += "\\u{";
                    append_hex(cp, out);
                    out += '}';
                } else {
                    out.append(text.substr(i, length));
                }
        }
        i += length;
    }
    out += '"';
    return out;
}

std::string describe_double(double d) {
    std::string out = "floating point `";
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
        default: return "map";
    }
}

}  // namespace hm::json::msg
