#include "core/json/reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/json/messages.hpp"
#include "core/json/scan.hpp"

namespace hm::json {
namespace {

using base::encode_utf8;
using base::hex_value;
using base::is_digit;
using base::is_valid_utf8;

struct Position {
    std::size_t line, column;
};

// Line from 1; column = bytes read on that line.
[[gnu::cold]] Position position_of(std::string_view text, std::size_t offset) noexcept {
    Position at{1, offset};
    const char* p = text.data();
    while (const void* newline = std::memchr(p, '\n', static_cast<std::size_t>(text.data() + offset - p))) {
        p = static_cast<const char*>(newline) + 1;
        ++at.line;
    }
    at.column = static_cast<std::size_t>(text.data() + offset - p);
    return at;
}

// The character a two-character escape stands for; 0 for "\\u" and faults.
constexpr std::array<char, 256> kEscaped = [] {
    std::array<char, 256> table{};
    table['"'] = '"';
    table['\\'] = '\\';
    table['/'] = '/';
    table['b'] = '\b';
    table['f'] = '\f';
    table['n'] = '\n';
    table['r'] = '\r';
    table['t'] = '\t';
    return table;
}();

// Whether a number token that std::from_chars found out of range is too
// large (rather than too small): the sign of its decimal exponent decides,
// since only magnitudes beyond 1e308 or below 1e-324 are out of range.
[[gnu::cold]] bool exceeds_double(std::string_view token) {
    std::size_t i = token.front() == '-' ? 1 : 0;
    std::int64_t magnitude = 0;
    bool leading = true;  // no non-zero digit yet
    for (; i < token.size() && is_digit(token[i]); ++i) {
        if (token[i] != '0') leading = false;
        if (!leading) ++magnitude;
    }
    if (i < token.size() && token[i] == '.') {
        for (++i; i < token.size() && is_digit(token[i]); ++i) {
            if (!leading) continue;
            if (token[i] != '0') leading = false;
            else --magnitude;
        }
    }
    std::int64_t exponent = 0;
    if (i < token.size()) {  // 'e' or 'E'
        std::from_chars(token.data() + i + 1 + (token[i + 1] == '+'), token.data() + token.size(), exponent);
    }
    return magnitude + exponent > 0;
}

}  // namespace

// ---- errors

Error Reader::error(std::string message) const {
    const Position at = position_of(text_, pos_);
    return Error{std::move(message), at.line, at.column};
}

Error Reader::peek_error(std::string message) const {
    const Position at = position_of(text_, std::min(text_.size(), pos_ + 1));
    return Error{std::move(message), at.line, at.column};
}

std::unexpected<Error> Reader::fail(std::string_view message) const {
    return std::unexpected(error(std::string(message)));
}

std::unexpected<Error> Reader::fail_peeked(std::string_view message) const {
    return std::unexpected(peek_error(std::string(message)));
}

Error Reader::invalid_type(std::string_view expected) {
    std::string found;
    switch (peek_token()) {
        case kEnd: return peek_error(std::string(msg::kEofValue));
        case 'n':
            ++pos_;
            if (auto r = read_literal("ull"); !r) return std::move(r.error());
            found = "null";
            break;
        case 't':
            ++pos_;
            if (auto r = read_literal("rue"); !r) return std::move(r.error());
            found = "boolean `true`";
            break;
        case 'f':
            ++pos_;
            if (auto r = read_literal("alse"); !r) return std::move(r.error());
            found = "boolean `false`";
            break;
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9': {
            auto n = read_number();
            if (!n) return std::move(n.error());
            found = msg::describe(*n);
            break;
        }
        case '"': {
            auto s = read_string();
            if (!s) return std::move(s.error());
            found = msg::describe_string(*s);
            break;
        }
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default: return peek_error(std::string(msg::kExpectedValue));
    }
    return error(msg::invalid_type(found, expected));
}

// ---- scalars

Expected<void> Reader::read_literal(std::string_view rest) {
    for (const char expected : rest) {
        if (pos_ >= text_.size()) return fail(msg::kEofValue);
        if (text_[pos_++] != expected) return fail(msg::kExpectedIdent);
    }
    return {};
}

// A string from `start`, the byte after its opening quote, that may hold
// escapes, non-ASCII text to check or faults. Unescaped text is built in
// scratch_, used as a plain byte buffer that only grows.
Expected<std::string_view> Reader::read_string_rest(std::size_t start) {
    std::size_t used = 0;  // bytes of scratch_ holding the unescaped text
    bool escaped = false;
    for (;;) {
        pos_ = find_string_stop(text_, start);
        const std::size_t run = pos_ - start;
        if (escaped) {
            // Room for the run and the longest escape (4 bytes of UTF-8).
            if (used + run + 4 > scratch_.size()) scratch_.resize(std::max(used + run + 4, 2 * scratch_.size()));
            std::memcpy(scratch_.data() + used, text_.data() + start, run);
            used += run;
        }
        if (pos_ == text_.size()) return fail(msg::kEofString);
        const char c = text_[pos_];
        if (c == '"') {
            const std::string_view result =
                escaped ? std::string_view(scratch_.data(), used) : text_.substr(start, run);
            ++pos_;
            if (!is_valid_utf8(result)) return fail(msg::kInvalidCodePoint);
            return result;
        }
        if (c != '\\') {
            ++pos_;  // the control character
            return fail(msg::kControlCharacter);
        }
        if (!escaped) {
            escaped = true;
            if (run + 4 > scratch_.size()) scratch_.resize(std::max<std::size_t>(run + 4, 64));
            std::memcpy(scratch_.data(), text_.data() + start, run);
            used = run;
        }
        ++pos_;
        if (pos_ >= text_.size()) return fail(msg::kEofString);
        if (const char simple = kEscaped[static_cast<unsigned char>(text_[pos_])]; simple != 0) {
            scratch_[used++] = simple;
            ++pos_;
        } else if (text_[pos_++] == 'u') {
            auto cp = read_code_point();
            if (!cp) return std::unexpected(std::move(cp.error()));
            used += encode_utf8(*cp, scratch_.data() + used);
        } else {
            return fail(msg::kInvalidEscape);
        }
        start = pos_;
    }
}

Expected<unsigned> Reader::read_hex4() {
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return fail(msg::kEofString);
    }
    int n = 0;
    bool valid = true;
    for (int k = 0; k < 4; ++k) {
        const int digit = hex_value(text_[pos_ + k]);
        valid = valid && digit >= 0;
        n = (n << 4) | (digit & 0xF);
    }
    pos_ += 4;
    if (!valid) return fail(msg::kInvalidEscape);
    return static_cast<unsigned>(n);
}

// After "\\u": the code point. Surrogates must come in pairs: a trailing
// one alone, or a leading one not followed by "\\u" and a trailing one, is refused.
Expected<unsigned> Reader::read_code_point() {
    auto first = read_hex4();
    if (!first) return first;
    const unsigned n1 = *first;
    if (n1 >= 0xDC00 && n1 <= 0xDFFF) return fail(msg::kLoneLeadingSurrogate);
    if (n1 < 0xD800 || n1 > 0xDBFF) return n1;
    for (const char expected : {'\\', 'u'}) {
        if (pos_ >= text_.size()) return fail(msg::kEofString);
        if (text_[pos_++] != expected) return fail(msg::kUnexpectedEndOfHexEscape);
    }
    auto second = read_hex4();
    if (!second) return second;
    const unsigned n2 = *second;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(msg::kLoneLeadingSurrogate);
    return (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
}

// Numbers without fraction or exponent are integers: u64 when non-negative
// and in range, i64 when negative and in range. Everything else, "-0"
// included (it has no signed-integer form that keeps its sign), is a double,
// correctly rounded; a finite text too large for a double is refused and one
// too small reads as zero.
Expected<void> Reader::read_number(Value& out) {
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    if (pos_ >= n) return fail(msg::kEofValue);
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= n) return fail(msg::kEofValue);
    const char lead = text_[pos_++];
    std::uint64_t significand = 0;
    bool is_float = false;
    if (lead == '0') {
        if (pos_ < n && is_digit(text_[pos_])) return fail_peeked(msg::kInvalidNumber);
    } else if (lead >= '1' && lead <= '9') {
        significand = static_cast<std::uint64_t>(lead - '0');
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        for (; pos_ < n && is_digit(text_[pos_]); ++pos_) {
            const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            if (significand > (kMax - digit) / 10) {
                is_float = true;  // beyond u64: read on as a double
                while (pos_ < n && is_digit(text_[pos_])) ++pos_;
                break;
            }
            significand = significand * 10 + digit;
        }
    } else {
        return fail(msg::kInvalidNumber);
    }
    bool nonzero = significand != 0 || is_float;
    if (pos_ < n && text_[pos_] == '.') {
        is_float = true;
        const std::size_t digits = ++pos_;
        for (; pos_ < n && is_digit(text_[pos_]); ++pos_) nonzero |= text_[pos_] != '0';
        if (pos_ == digits) {
            return fail_peeked(pos_ < n ? msg::kInvalidNumber : msg::kEofValue);
        }
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        bool positive_exponent = true;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) positive_exponent = text_[pos_++] == '+';
        if (pos_ >= n) return fail(msg::kEofValue);
        if (!is_digit(text_[pos_++])) return fail(msg::kInvalidNumber);
        std::int32_t exponent = text_[pos_ - 1] - '0';
        constexpr std::int32_t kMaxExponent = std::numeric_limits<std::int32_t>::max();
        while (pos_ < n && is_digit(text_[pos_])) {
            const std::int32_t digit = text_[pos_++] - '0';
            if (exponent > (kMaxExponent - digit) / 10) {
                // An exponent beyond 32 bits: out of range, or zero.
                if (nonzero && positive_exponent) return fail(msg::kNumberOutOfRange);
                while (pos_ < n && is_digit(text_[pos_])) ++pos_;
                out.emplace<double>(negative ? -0.0 : 0.0);
                return {};
            }
            exponent = exponent * 10 + digit;
        }
    }
    if (!is_float) {
        if (!negative) {
            out.emplace<std::uint64_t>(significand);
            return {};
        }
        constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
        if (significand == 0 || significand > kMinMagnitude) out.emplace<double>(-static_cast<double>(significand));
        else out.emplace<std::int64_t>(static_cast<std::int64_t>(0 - significand));
        return {};
    }
    double d = 0;
    const std::string_view token = text_.substr(start, pos_ - start);
    if (std::from_chars(token.data(), token.data() + token.size(), d).ec == std::errc::result_out_of_range) {
        if (exceeds_double(token)) return fail(msg::kNumberOutOfRange);
        d = negative ? -0.0 : 0.0;
    }
    out.emplace<double>(d);
    return {};
}

Expected<Value> Reader::read_number() {
    Expected<Value> number(std::in_place);
    if (auto r = read_number(*number); !r) return std::unexpected(std::move(r.error()));
    return number;
}

Expected<void> Reader::finish() {
    if (peek_token() == kEnd) return {};
    return fail_peeked(msg::kTrailingCharacters);
}

}  // namespace hm::json
