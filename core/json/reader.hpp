// The streaming JSON reader: a cursor over the text that record readers and
// parse() read through.
//
// Its messages and positions are those of the widely used strict reader that
// callers already know: a position is the line (from 1) and the number of
// bytes read on that line. error() reports where the reader stands; peek_error()
// reports as if the byte under the cursor had been read too, which is how a
// fault found by looking ahead is reported.
//
// Every Expected error that leaves a Reader member already carries its position.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "core/json/error.hpp"
#include "core/json/messages.hpp"
#include "core/json/scan.hpp"
#include "core/json/value.hpp"

namespace hm::json {

template <class T>
using Expected = std::expected<T, Error>;

class Reader {
public:
    // What peek() and peek_token() return at the end of the text.
    static constexpr int kEnd = -1;
    // Arrays and objects may nest 127 deep; the 128th level is refused.
    static constexpr int kMaxDepth = 128;

    explicit Reader(std::string_view text) noexcept : text_(text) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // ---- cursor
    [[nodiscard]] std::size_t offset() const noexcept { return pos_; }
    [[nodiscard]] int peek() const noexcept {
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEnd;
    }
    // Skips white space and returns the next byte without reading it.
    [[nodiscard]] int peek_token() noexcept {
        while (pos_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c > ' ' || (c != ' ' && c != '\n' && c != '\r' && c != '\t')) return c;
            ++pos_;
        }
        return kEnd;
    }
    void advance() noexcept { ++pos_; }

    // ---- errors
    [[nodiscard]] Error error(std::string message) const;
    [[nodiscard]] Error peek_error(std::string message) const;
    // "invalid type: {found}, expected {expected}" for the value at the cursor,
    // which is read to describe it (a syntax fault in it is reported instead);
    // at the end of the text "EOF while parsing a value".
    [[nodiscard]] Error invalid_type(std::string_view expected);

    // ---- whole values
    // Any JSON value. Numbers keep their kind (u64, i64, f64); a key repeated
    // in an object keeps its first place and takes the last value.
    [[nodiscard]] Expected<Value> read_value();
    // The same into `out`, which is replaced.
    [[nodiscard]] Expected<void> read_value(Value& out) { return read_into(out); }
    // Reads any JSON value and drops it. Unlike read_value() this checks
    // strings only for their escapes; the nesting limit is the same.
    [[nodiscard]] Expected<void> skip_value();
    // After the last value: only white space may follow.
    [[nodiscard]] Expected<void> finish();

    // ---- scalars; the cursor is at the value's first byte
    // A string at its opening quote. The view points into the text, or into a
    // buffer of the reader when the string has escapes; it stays valid until
    // the next string is read.
    [[nodiscard]] Expected<std::string_view> read_string();
    // The rest of a literal whose first byte was already read ("ull" of null).
    [[nodiscard]] Expected<void> read_literal(std::string_view rest);
    // A number at its '-' or first digit: u64, i64 or f64 as read_value() holds it.
    [[nodiscard]] Expected<Value> read_number();
    [[nodiscard]] Expected<void> read_number(Value& out);

    // ---- arrays and objects
    // At '[' or '{': counts a nesting level and reads the bracket.
    [[nodiscard]] Expected<void> open();
    // Leaves the level open() entered (after the closing bracket was handled).
    void leave() noexcept { ++depth_left_; }
    // Between elements: false at ']', true when an element follows (the comma
    // before it is read). `first` is true before the first element.
    [[nodiscard]] Expected<bool> next_element(bool& first);
    // Between members: false at '}', true at the opening quote of a key.
    [[nodiscard]] Expected<bool> next_key(bool& first);
    [[nodiscard]] Expected<void> read_colon();
    // At the end of an array or object: reads the closing bracket, or reports
    // what stands there instead ("trailing characters", "trailing comma", EOF).
    [[nodiscard]] Expected<void> close_array();
    [[nodiscard]] Expected<void> close_object();

private:
    // The error at error() or peek_error() position, as an Expected failure.
    [[gnu::cold, gnu::noinline]] std::unexpected<Error> fail(std::string_view message) const;
    [[gnu::cold, gnu::noinline]] std::unexpected<Error> fail_peeked(std::string_view message) const;
    [[nodiscard]] Expected<std::string_view> read_string_rest(std::size_t start);
    [[nodiscard]] Expected<unsigned> read_code_point();
    [[nodiscard]] Expected<unsigned> read_hex4();
    [[nodiscard]] Expected<void> skip_string();
    [[nodiscard]] Expected<void> skip_number();
    [[nodiscard]] Expected<void> read_into(Value& slot);
    [[nodiscard]] Expected<void> read_array_into(Value& slot);
    [[nodiscard]] Expected<void> read_object_into(Value& slot);

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_left_ = kMaxDepth;
    std::string scratch_;  // bytes of the last string that had escapes, unescaped
};

// The structural steps and the common string case are inline: they run for
// every element and member.

inline Expected<std::string_view> Reader::read_string() {
    const std::size_t start = pos_ + 1;  // past the opening quote
#if defined(__SSE2__)
    // Plain ASCII up to the closing quote, 16 bytes at a time.
    for (std::size_t i = start; i + 16 <= text_.size(); i += 16) {
        unsigned high;
        const unsigned stops = string_stops16(text_.data() + i, high);
        if (stops != 0) {
            const auto k = static_cast<std::size_t>(std::countr_zero(stops));
            if (text_[i + k] != '"' || (high & ((2u << k) - 1)) != 0) break;
            pos_ = i + k + 1;
            return std::string_view(text_.data() + start, i + k - start);
        }
        if (high != 0) break;
    }
#endif
    return read_string_rest(start);
}

inline Expected<void> Reader::open() {
    if (--depth_left_ == 0) [[unlikely]] return fail_peeked(msg::kRecursionLimit);
    ++pos_;
    return {};
}

inline Expected<bool> Reader::next_element(bool& first) {
    const int c = peek_token();
    if (c == ']') return false;
    if (c == kEnd) [[unlikely]] return fail_peeked(msg::kEofList);
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') [[unlikely]] return fail_peeked(msg::kExpectedListCommaOrEnd);
    ++pos_;
    switch (peek_token()) {
        case ']': return fail_peeked(msg::kTrailingComma);
        case kEnd: return fail_peeked(msg::kEofValue);
        default: return true;
    }
}

inline Expected<bool> Reader::next_key(bool& first) {
    const int c = peek_token();
    if (c == '}') return false;
    if (c == kEnd) [[unlikely]] return fail_peeked(msg::kEofObject);
    if (first) {
        first = false;
        if (c == '"') return true;
        return fail_peeked(msg::kKeyMustBeString);
    }
    if (c != ',') [[unlikely]] return fail_peeked(msg::kExpectedObjectCommaOrEnd);
    ++pos_;
    switch (peek_token()) {
        case '"': return true;
        case '}': return fail_peeked(msg::kTrailingComma);
        case kEnd: return fail_peeked(msg::kEofValue);
        default: return fail_peeked(msg::kKeyMustBeString);
    }
}

inline Expected<void> Reader::read_colon() {
    const int c = peek_token();
    if (c == ':') [[likely]] {
        ++pos_;
        return {};
    }
    return fail_peeked(c == kEnd ? msg::kEofObject : msg::kExpectedColon);
}

inline Expected<void> Reader::close_array() {
    switch (peek_token()) {
        case ']': ++pos_; return {};
        case kEnd: return fail_peeked(msg::kEofList);
        case ',':
            ++pos_;
            if (peek_token() == ']') return fail_peeked(msg::kTrailingComma);
            [[fallthrough]];
        default: return fail_peeked(msg::kTrailingCharacters);
    }
}

inline Expected<void> Reader::close_object() {
    switch (peek_token()) {
        case '}': ++pos_; return {};
        case kEnd: return fail_peeked(msg::kEofObject);
        case ',': return fail_peeked(msg::kTrailingComma);
        default: return fail_peeked(msg::kTrailingCharacters);
    }
}

}  // namespace hm::json
