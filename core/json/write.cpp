#include "core/json/write.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/json/scan.hpp"

namespace hm::json {
namespace {

// The letter after the backslash ('u' for \u00xx) of each byte that
// find_string_stop() stops at.
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 'u';
    table['\b'] = 'b';
    table['\f'] = 'f';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\t'] = 't';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

// '"', the text, '"' and, after a key, ':' in one step: for the common text
// that needs no escape.
void append_quoted(std::string_view text, bool colon, std::string& out) {
    const std::size_t at = out.size();
    const std::size_t size = at + text.size() + 2 + (colon ? 1 : 0);
    // The callback's own size argument is not used: libstdc++ 12 passes the
    // grown capacity there when the string had to grow.
    out.resize_and_overwrite(size, [&](char* p, std::size_t) {
        p += at;
        *p++ = '"';
        if (!text.empty()) std::memcpy(p, text.data(), text.size());
        p += text.size();
        *p++ = '"';
        if (colon) *p = ':';
        return size;
    });
}

// A quoted member key and its colon.
void write_key(std::string_view key, std::string& out) {
    if (find_string_stop(key, 0) == key.size()) {
        append_quoted(key, true, out);
        return;
    }
    write_string(key, out);
    out += ':';
}

template <class Int>
void write_integer(Int n, std::string& out) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    out.append(buf, end);
}

void write_array(const Array& items, std::string& out) {
    out += '[';
    bool first = true;
    for (const Value& item : items) {
        if (!first) out += ',';
        first = false;
        write(item, out);
    }
    out += ']';
}

void write_object(const Object& object, std::string& out) {
    out += '{';
    bool first = true;
    for (const Member& member : object) {
        if (!first) out += ',';
        first = false;
        write_key(member.key, out);
        write(member.value, out);
    }
    out += '}';
}

}  // namespace

void write(const Value& value, std::string& out) {
    switch (value.storage().index()) {
        case 0: out += "null"; break;
        case 1: out += value.as_bool() ? "true" : "false"; break;
        case 2: write_integer(value.as_u64(), out); break;
        case 3: write_integer(value.as_i64(), out); break;
        case 4: write_double(value.as_f64(), out); break;
        case 5: write_string(value.as_string(), out); break;
        case 6: write_array(value.as_array(), out); break;
        case 7: write_object(value.as_object(), out); break;
        default: value.as_written().source->write(out); break;
    }
}

std::size_t size_hint(const Value& value) noexcept {
    switch (value.storage().index()) {
        case 0: return 4;
        case 1: return 5;
        case 2: case 3: case 4: return 8;
        case 5: return value.as_string().size() + 2;
        case 6: {
            std::size_t bytes = 2;
            for (const Value& item : value.as_array()) bytes += size_hint(item) + 1;
            return bytes;
        }
        case 7: {
            std::size_t bytes = 2;
            for (const Member& member : value.as_object()) bytes += member.key.size() + 4 + size_hint(member.value);
            return bytes;
        }
        default: return value.as_written().source->size_hint();
    }
}

std::string to_string(const Value& value) {
    std::string out;
    write(value, out);
    return out;
}

void write_string(std::string_view text, std::string& out) {
    std::size_t stop = find_string_stop(text, 0);
    if (stop == text.size()) {
        append_quoted(text, false, out);
        return;
    }
    out += '"';
    std::size_t run = 0;  // start of the bytes not yet written
    for (; stop < text.size(); stop = find_string_stop(text, run)) {
        out.append(text.data() + run, stop - run);
        const auto c = static_cast<unsigned char>(text[stop]);
        const char escape = kEscapes[c];
        if (escape == 'u') {
            static constexpr char kHex[] = "0123456789abcdef";
            const char code[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(code, sizeof code);
        } else {
            const char code[] = {'\\', escape};
            out.append(code, sizeof code);
        }
        run = stop + 1;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

// The shortest digits that read back as the same double, laid out like the
// common "ryu" JSON writers: plain decimal with at least one fractional digit
// for magnitudes in [1e-5, 1e16), otherwise d.ddde±x with no "+" and no
// leading zeros in the exponent.
void write_double(double d, std::string& out) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    if (std::signbit(d)) out += '-';
    if (d == 0) {
        out += "0.0";
        return;
    }
    char buf[32];
    const char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific).ptr;
    // buf holds D[.DDD]e±XX
    char digits[20];
    int length = 0;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[length++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), end, exponent);

    const int point = exponent + 1;  // digits[0 .. point) lie before the decimal point
    if (length <= point && point <= 16) {
        out.append(digits, static_cast<std::size_t>(length));
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else if (0 < point && point <= 16) {
        out.append(digits, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits + point, static_cast<std::size_t>(length - point));
    } else if (-5 < point && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(digits, static_cast<std::size_t>(length));
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits + 1, static_cast<std::size_t>(length - 1));
        }
        out += 'e';
        write_integer(point - 1, out);
    }
}

}  // namespace hm::json
