#include "core/json/reader.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/json/messages.hpp"
#include "core/json/utf8.hpp"

namespace hm::json {
namespace {

constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

#if !defined(__SSE2__)
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// High bit set in every byte of `w` that is '"', '\\' or below 0x20. Bits
// above the lowest one may be false positives (borrows), the lowest is exact.
constexpr std::uint64_t string_stops(std::uint64_t w) noexcept {
    const auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
    return zero_bytes(w ^ (kOnes * '"')) | zero_bytes(w ^ (kOnes * '\\')) | ((w - kOnes * 0x20) & ~w & kHighBits);
}
#endif

// Index of the first '"', '\\' or control byte at or after `i` (text.size()
// when none); `non_ascii` is set when a byte above 0x7F lies before it.
std::size_t find_string_stop(std::string_view text, std::size_t i, bool& non_ascii) noexcept {
    const char* p = text.data();
    const std::size_t n = text.size();
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Unsigned "below 0x20": min(bytes, 0x1F) == bytes.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
        const unsigned stop_mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        const unsigned high_mask = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if (stop_mask != 0) {
            const int k = std::countr_zero(stop_mask);
            non_ascii |= (high_mask & ((1u << k) - 1)) != 0;
            return i + static_cast<std::size_t>(k);
        }
        non_ascii |= high_mask != 0;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t seen = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (const std::uint64_t stops = string_stops(w)) {
                const int k = std::countr_zero(stops) / 8;
                seen |= w & ((std::uint64_t{1} << (8 * k)) - 1);
                non_ascii |= (seen & kHighBits) != 0;
                return i + static_cast<std::size_t>(k);
            }
            seen |= w;
        }
        non_ascii |= (seen & kHighBits) != 0;
    }
#endif
    unsigned seen_tail = 0;
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        seen_tail |= c;
    }
    non_ascii |= (seen_tail & 0x80) != 0;
    return i;
}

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

int hex_value(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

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
        if (pos_ >= text_.size()) return std::unexpected(error(std::string(msg::kEofValue)));
        if (text_[pos_++] != expected) return std::unexpected(error(std::string(msg::kExpectedIdent)));
    }
    return {};
}

Expected<std::string_view> Reader::read_string() {
    const std::size_t start = ++pos_;  // past the opening quote
    bool non_ascii = false;
    const std::size_t stop = find_string_stop(text_, start, non_ascii);
    if (stop < text_.size() && text_[stop] == '"' && !non_ascii) [[likely]] {
        pos_ = stop + 1;
        return text_.substr(start, stop - start);
    }
    pos_ = stop;
    return read_string_rest(start, non_ascii);
}

// The string from `start` on, the cursor at its first '"', '\\' or control
// byte (or the end): escapes, faults and text to check for UTF-8.
Expected<std::string_view> Reader::read_string_rest(std::size_t start, bool non_ascii) {
    bool escaped = false;
    for (;;) {
        if (pos_ == text_.size()) return std::unexpected(error(std::string(msg::kEofString)));
        const char c = text_[pos_];
        if (c == '"') {
            std::string_view result = text_.substr(start, pos_ - start);
            if (escaped) {
                scratch_.append(result);
                result = scratch_;
            }
            ++pos_;
            if (non_ascii && !is_valid_utf8(result))
                return std::unexpected(error(std::string(msg::kInvalidCodePoint)));
            return result;
        }
        if (c != '\\') {
            ++pos_;  // the control character
            return std::unexpected(error(std::string(msg::kControlCharacter)));
        }
        if (!escaped) {
            scratch_.clear();
            escaped = true;
        }
        scratch_.append(text_.substr(start, pos_ - start));
        ++pos_;
        if (auto r = read_escape(scratch_); !r) return std::unexpected(std::move(r.error()));
        start = pos_;
        pos_ = find_string_stop(text_, pos_, non_ascii);
    }
}

Expected<void> Reader::read_escape(std::string& out) {
    if (pos_ >= text_.size()) return std::unexpected(error(std::string(msg::kEofString)));
    switch (text_[pos_++]) {
        case '"': out += '"'; return {};
        case '\\': out += '\\'; return {};
        case '/': out += '/'; return {};
        case 'b': out += '\b'; return {};
        case 'f': out += '\f'; return {};
        case 'n': out += '\n'; return {};
        case 'r': out += '\r'; return {};
        case 't': out += '\t'; return {};
        case 'u': return read_unicode_escape(out);
        default: return std::unexpected(error(std::string(msg::kInvalidEscape)));
    }
}

Expected<unsigned> Reader::read_hex4() {
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return std::unexpected(error(std::string(msg::kEofString)));
    }
    int n = 0;
    bool valid = true;
    for (int k = 0; k < 4; ++k) {
        const int digit = hex_value(text_[pos_ + k]);
        valid = valid && digit >= 0;
        n = (n << 4) | (digit & 0xF);
    }
    pos_ += 4;
    if (!valid) return std::unexpected(error(std::string(msg::kInvalidEscape)));
    return static_cast<unsigned>(n);
}

// After "\u". Surrogates must come in pairs: a trailing one alone, or a
// leading one not followed by "\u" and a trailing one, is refused.
Expected<void> Reader::read_unicode_escape(std::string& out) {
    auto first = read_hex4();
    if (!first) return std::unexpected(std::move(first.error()));
    const unsigned n1 = *first;
    if (n1 >= 0xDC00 && n1 <= 0xDFFF) return std::unexpected(error(std::string(msg::kLoneLeadingSurrogate)));
    if (n1 < 0xD800 || n1 > 0xDBFF) {
        append_utf8(n1, out);
        return {};
    }
    for (const char expected : {'\\', 'u'}) {
        if (pos_ >= text_.size()) return std::unexpected(error(std::string(msg::kEofString)));
        if (text_[pos_++] != expected) return std::unexpected(error(std::string(msg::kUnexpectedEndOfHexEscape)));
    }
    auto second = read_hex4();
    if (!second) return std::unexpected(std::move(second.error()));
    const unsigned n2 = *second;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return std::unexpected(error(std::string(msg::kLoneLeadingSurrogate)));
    append_utf8((((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000, out);
    return {};
}

// Numbers without fraction or exponent are integers: u64 when non-negative
// and in range, i64 when negative and in range. Everything else, "-0"
// included (it has no signed-integer form that keeps its sign), is a double,
// correctly rounded; a finite text too large for a double is refused and one
// too small reads as zero.
Expected<Value> Reader::read_number() {
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= n) return std::unexpected(error(std::string(msg::kEofValue)));
    const char lead = text_[pos_++];
    std::uint64_t significand = 0;
    bool is_float = false;
    if (lead == '0') {
        if (pos_ < n && is_digit(text_[pos_])) return std::unexpected(peek_error(std::string(msg::kInvalidNumber)));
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
        return std::unexpected(error(std::string(msg::kInvalidNumber)));
    }
    bool nonzero = significand != 0 || is_float;
    if (pos_ < n && text_[pos_] == '.') {
        is_float = true;
        const std::size_t digits = ++pos_;
        for (; pos_ < n && is_digit(text_[pos_]); ++pos_) nonzero |= text_[pos_] != '0';
        if (pos_ == digits) {
            return std::unexpected(peek_error(std::string(pos_ < n ? msg::kInvalidNumber : msg::kEofValue)));
        }
    }
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        is_float = true;
        ++pos_;
        bool positive_exponent = true;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) positive_exponent = text_[pos_++] == '+';
        if (pos_ >= n) return std::unexpected(error(std::string(msg::kEofValue)));
        if (!is_digit(text_[pos_++])) return std::unexpected(error(std::string(msg::kInvalidNumber)));
        std::int32_t exponent = text_[pos_ - 1] - '0';
        constexpr std::int32_t kMaxExponent = std::numeric_limits<std::int32_t>::max();
        while (pos_ < n && is_digit(text_[pos_])) {
            const std::int32_t digit = text_[pos_++] - '0';
            if (exponent > (kMaxExponent - digit) / 10) {
                // An exponent beyond 32 bits: out of range, or zero.
                if (nonzero && positive_exponent) return std::unexpected(error(std::string(msg::kNumberOutOfRange)));
                while (pos_ < n && is_digit(text_[pos_])) ++pos_;
                return Value(negative ? -0.0 : 0.0);
            }
            exponent = exponent * 10 + digit;
        }
    }
    if (!is_float) {
        if (!negative) return Value(significand);
        constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
        if (significand == 0 || significand > kMinMagnitude) return Value(-static_cast<double>(significand));
        return Value(static_cast<std::int64_t>(0 - significand));
    }
    double d = 0;
    const std::string_view token = text_.substr(start, pos_ - start);
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
    if (ec == std::errc::result_out_of_range) {
        if (exceeds_double(token)) return std::unexpected(error(std::string(msg::kNumberOutOfRange)));
        d = negative ? -0.0 : 0.0;
    }
    return Value(d);
}

// ---- arrays and objects

Expected<void> Reader::open() {
    if (--depth_left_ == 0) return std::unexpected(peek_error(std::string(msg::kRecursionLimit)));
    ++pos_;
    return {};
}

Expected<bool> Reader::next_element(bool& first) {
    const int c = peek_token();
    if (c == ']') return false;
    if (c == kEnd) return std::unexpected(peek_error(std::string(msg::kEofList)));
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') return std::unexpected(peek_error(std::string(msg::kExpectedListCommaOrEnd)));
    ++pos_;
    switch (peek_token()) {
        case ']': return std::unexpected(peek_error(std::string(msg::kTrailingComma)));
        case kEnd: return std::unexpected(peek_error(std::string(msg::kEofValue)));
        default: return true;
    }
}

Expected<bool> Reader::next_key(bool& first) {
    const int c = peek_token();
    if (c == '}') return false;
    if (c == kEnd) return std::unexpected(peek_error(std::string(msg::kEofObject)));
    if (first) {
        first = false;
        if (c == '"') return true;
        return std::unexpected(peek_error(std::string(msg::kKeyMustBeString)));
    }
    if (c != ',') return std::unexpected(peek_error(std::string(msg::kExpectedObjectCommaOrEnd)));
    ++pos_;
    switch (peek_token()) {
        case '"': return true;
        case '}': return std::unexpected(peek_error(std::string(msg::kTrailingComma)));
        case kEnd: return std::unexpected(peek_error(std::string(msg::kEofValue)));
        default: return std::unexpected(peek_error(std::string(msg::kKeyMustBeString)));
    }
}

Expected<void> Reader::read_colon() {
    const int c = peek_token();
    if (c == ':') {
        ++pos_;
        return {};
    }
    return std::unexpected(peek_error(std::string(c == kEnd ? msg::kEofObject : msg::kExpectedColon)));
}

Expected<void> Reader::close_array() {
    switch (peek_token()) {
        case ']': ++pos_; return {};
        case kEnd: return std::unexpected(peek_error(std::string(msg::kEofList)));
        case ',':
            ++pos_;
            if (peek_token() == ']') return std::unexpected(peek_error(std::string(msg::kTrailingComma)));
            [[fallthrough]];
        default: return std::unexpected(peek_error(std::string(msg::kTrailingCharacters)));
    }
}

Expected<void> Reader::close_object() {
    switch (peek_token()) {
        case '}': ++pos_; return {};
        case kEnd: return std::unexpected(peek_error(std::string(msg::kEofObject)));
        case ',': return std::unexpected(peek_error(std::string(msg::kTrailingComma)));
        default: return std::unexpected(peek_error(std::string(msg::kTrailingCharacters)));
    }
}

Expected<void> Reader::finish() {
    if (peek_token() == kEnd) return {};
    return std::unexpected(peek_error(std::string(msg::kTrailingCharacters)));
}

}  // namespace hm::json
