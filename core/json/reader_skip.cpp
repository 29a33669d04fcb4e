// Reading a value only to drop it: the members of a record that the record
// does not have. No Value is built and nothing recurses: open brackets are
// kept on a small stack of their own, and still count toward the nesting
// limit, so a text is refused alike wherever its deep part stands. Strings are checked for
// their escapes only (no surrogate pairing, no UTF-8), and inside a skipped
// value a comma before a closing bracket reads as a missing value.
#include "core/json/reader.hpp"

#include "base/ascii.hpp"
#include "core/json/messages.hpp"

namespace hm::json {
namespace {

using base::is_digit;

}  // namespace

Expected<void> Reader::skip_string() {
    ++pos_;  // the opening quote
    for (;;) {
        pos_ = find_string_stop(text_, pos_);
        if (pos_ == text_.size()) return fail(msg::kEofString);
        const char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            return {};
        }
        // Unlike read_string(), a control character is reported before it is read.
        if (c != '\\') return fail(msg::kControlCharacter);
        ++pos_;
        if (pos_ >= text_.size()) return fail(msg::kEofString);
        switch (text_[pos_++]) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
            case 'u':
                if (auto r = read_hex4(); !r) return std::unexpected(std::move(r.error()));
                break;
            default: return fail(msg::kInvalidEscape);
        }
    }
}

Expected<void> Reader::skip_number() {
    if (peek() == '-') ++pos_;
    const int lead = peek();
    if (lead != kEnd) ++pos_;
    if (lead == '0') {
        if (is_digit(peek())) return fail_peeked(msg::kInvalidNumber);
    } else if (lead >= '1' && lead <= '9') {
        while (is_digit(peek())) ++pos_;
    } else {
        return fail(msg::kInvalidNumber);
    }
    if (peek() == '.') {
        ++pos_;
        if (!is_digit(peek())) return fail_peeked(msg::kInvalidNumber);
        while (is_digit(peek())) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
        ++pos_;
        if (peek() == '+' || peek() == '-') ++pos_;
        const int first = peek();
        if (first != kEnd) ++pos_;
        if (!is_digit(first)) return fail(msg::kInvalidNumber);
        while (is_digit(peek())) ++pos_;
    }
    return {};
}

Expected<void> Reader::skip_value() {
    std::string open;       // brackets enclosing `enclosing`
    char enclosing = 0;     // the innermost open bracket, 0 when none
    for (;;) {
        char frame = 0;     // a bracket opened by this value
        switch (peek_token()) {
            case kEnd: return fail_peeked(msg::kEofValue);
            case 'n':
                ++pos_;
                if (auto r = read_literal("ull"); !r) return r;
                break;
            case 't':
                ++pos_;
                if (auto r = read_literal("rue"); !r) return r;
                break;
            case 'f':
                ++pos_;
                if (auto r = read_literal("alse"); !r) return r;
                break;
            case '-': case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                if (auto r = skip_number(); !r) return r;
                break;
            case '"':
                if (auto r = skip_string(); !r) return r;
                break;
            case '[': case '{':
                if (--depth_left_ == 0) return fail_peeked(msg::kRecursionLimit);
                if (enclosing != 0) open += enclosing;
                enclosing = 0;
                frame = text_[pos_++];
                break;
            default: return fail_peeked(msg::kExpectedValue);
        }

        bool accept_comma = frame == 0;
        if (frame == 0) {
            if (enclosing != 0) {
                frame = enclosing;
                enclosing = 0;
            } else if (!open.empty()) {
                frame = open.back();
                open.pop_back();
            } else {
                return {};
            }
        }

        // Close every bracket that ends here; stop before the next value.
        for (;;) {
            const int c = peek_token();
            if (c == ',' && accept_comma) {
                ++pos_;
                break;
            }
            if (c == kEnd) return fail_peeked(frame == '[' ? msg::kEofList : msg::kEofObject);
            if (c != (frame == '[' ? ']' : '}')) {
                if (!accept_comma) break;
                return fail_peeked(frame == '[' ? msg::kExpectedListCommaOrEnd : msg::kExpectedObjectCommaOrEnd);
            }
            ++pos_;
            leave();
            if (open.empty()) return {};
            frame = open.back();
            open.pop_back();
            accept_comma = true;
        }

        if (frame == '{') {
            const int c = peek_token();
            if (c == kEnd) return fail_peeked(msg::kEofObject);
            if (c != '"') return fail_peeked(msg::kKeyMustBeString);
            if (auto r = skip_string(); !r) return r;
            if (auto r = read_colon(); !r) return r;
        }
        enclosing = frame;
    }
}

}  // namespace hm::json
