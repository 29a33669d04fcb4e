/*
 * Parses and writes date-times through the base civil-date helpers. A Cursor walks the text field
 * by field, and each reader skips white space before its field. parse then turns the fields into
 * seconds since the Unix epoch plus nanoseconds by way of days_from_civil. Syntax is read to the
 * end before any range is checked, so a text with both kinds of fault reports the syntax fault.
 * Writing goes back through civil_from_days into a stack buffer. The Instant arithmetic keeps
 * nanoseconds in 0 to 999999999 by floor division, and the leap-second encoding is the only larger
 * value.
 */
#include "core/json/datetime.hpp"

#include <optional>

#include "base/ascii.hpp"
#include "base/civil_date.hpp"

namespace hm::json {
namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

using base::civil_from_days;
using base::days_from_civil;
using base::days_in_month;
using base::is_digit;

// Every refusal carries one of these four fixed messages, which parse_datetime copies out
// unchanged.
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kTrailing = "trailing input";

// The largest year the reader takes, as the usual calendar libraries do.
constexpr std::int64_t kMaxYear = 262143;

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    void skip_space() noexcept {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    }
    [[nodiscard]] bool at_end() const noexcept { return pos_ >= text_.size(); }
    // Precondition: not at_end; every caller tests that first.
    [[nodiscard]] char peek() const noexcept { return text_[pos_]; }
    [[nodiscard]] std::string_view rest() const noexcept { return text_.substr(pos_); }
    void advance(std::size_t n = 1) noexcept { pos_ += n; }

    // Between `min` and `max` digits, after optional white space.
    std::expected<std::int64_t, std::string_view> number(std::size_t min, std::size_t max) noexcept {
        skip_space();
        std::int64_t v = 0;
        std::size_t n = 0;
        // Reading stops after max digits, so "2024123" reads the year 2024 and leaves "123", which
        // the following literal('-') refuses as invalid.
        while (n < max && pos_ < text_.size() && is_digit(text_[pos_])) {
            v = v * 10 + (text_[pos_] - '0');
            ++pos_;
            ++n;
        }
        if (n >= min) return v;
        // Too few digits counts as premature end only when the text has run out, as in "2024-";
        // otherwise the character that stopped it is invalid.
        return std::unexpected(at_end() ? kTooShort : kInvalid);
    }

    // A literal character, after optional white space.
    std::expected<void, std::string_view> literal(char c) noexcept {
        skip_space();
        if (at_end()) return std::unexpected(kTooShort);
        if (text_[pos_] != c) return std::unexpected(kInvalid);
        ++pos_;
        return {};
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A year of one to four digits, or any number of digits behind a sign.
std::expected<std::int64_t, std::string_view> read_year(Cursor& in) {
    in.skip_space();
    if (in.at_end()) return std::unexpected(kTooShort);
    const char sign = in.peek();
    // An unsigned year takes at most four digits; a sign allows up to 18, which still fits in
    // int64 until parse checks the range.
    if (sign != '+' && sign != '-') return in.number(1, 4);
    in.advance();
    auto digits = in.number(1, 18);
    if (!digits) return digits;
    return sign == '-' ? -*digits : *digits;
}

// The offset east of UTC in seconds.
std::expected<std::int64_t, std::string_view> read_offset(Cursor& in) {
    in.skip_space();
    if (in.at_end()) return std::unexpected(kTooShort);
    const std::string_view rest = in.rest();
    // "UTC" is tried before "Z"; lower() sets the 0x20 bit only for this comparison, so "uTc" also
    // matches.
    if (rest.size() >= 3) {
        const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
        if (lower(rest[0]) == 'u' && lower(rest[1]) == 't' && lower(rest[2]) == 'c') {
            in.advance(3);
            return 0;
        }
    }
    // rest is not empty here, because at_end was tested above.
    if (rest[0] == 'Z' || rest[0] == 'z') {
        in.advance();
        return 0;
    }
    int sign;
    if (rest[0] == '+') {
        sign = 1;
        in.advance();
    } else if (rest[0] == '-') {
        sign = -1;
        in.advance();
    } else if (rest.substr(0, 3) == "\xE2\x88\x92") {  // U+2212 MINUS SIGN
        sign = -1;
        in.advance(3);
    } else {
        return std::unexpected(kInvalid);
    }
    auto two_digits = [&]() -> std::expected<std::int64_t, std::string_view> {
        const std::string_view r = in.rest();
        // A short tail counts as premature end when it is empty or starts with a digit, as in
        // "+0", and as invalid otherwise.
        if (r.size() < 2) return std::unexpected(r.empty() || is_digit(r[0]) ? kTooShort : kInvalid);
        if (!is_digit(r[0]) || !is_digit(r[1])) return std::unexpected(kInvalid);
        in.advance(2);
        return (r[0] - '0') * 10 + (r[1] - '0');
    };
    auto hours = two_digits();
    if (!hours) return std::unexpected(hours.error());
    // Between hours and minutes: a colon, white space or nothing.
    if (!in.at_end() && in.peek() == ':') {
        in.advance();
    } else {
        in.skip_space();
    }
    auto minutes = two_digits();
    if (!minutes) return std::unexpected(minutes.error());
    if (*minutes >= 60) return std::unexpected(kOutOfRange);
    const std::int64_t offset = sign * (*hours * 3600 + *minutes * 60);
    // Hours are not bounded on their own; only the total must stay under a day, so "+23:59" passes
    // and "+24:00" (86400) is refused.
    if (offset <= -kSecondsPerDay || offset >= kSecondsPerDay) return std::unexpected(kOutOfRange);
    return offset;
}

std::expected<Instant, std::string_view> parse(std::string_view text) {
    Cursor in(text);
    auto year = read_year(in);
    if (!year) return std::unexpected(year.error());
    if (auto r = in.literal('-'); !r) return std::unexpected(r.error());
    auto month = in.number(1, 2);
    if (!month) return std::unexpected(month.error());
    if (auto r = in.literal('-'); !r) return std::unexpected(r.error());
    auto day = in.number(1, 2);
    if (!day) return std::unexpected(day.error());

    // The separator must be the very next character after the day; only the hour reader after it
    // skips white space.
    if (in.at_end()) return std::unexpected(kTooShort);
    const char sep = in.peek();
    if (sep != 'T' && sep != 't' && sep != ' ') return std::unexpected(kInvalid);
    in.advance();

    auto hour = in.number(1, 2);
    if (!hour) return std::unexpected(hour.error());
    if (auto r = in.literal(':'); !r) return std::unexpected(r.error());
    auto minute = in.number(1, 2);
    if (!minute) return std::unexpected(minute.error());
    if (auto r = in.literal(':'); !r) return std::unexpected(r.error());
    auto second = in.number(1, 2);
    if (!second) return std::unexpected(second.error());

    std::int64_t nanos = 0;
    if (!in.at_end() && in.peek() == '.') {
        in.advance();
        if (in.at_end()) return std::unexpected(kTooShort);
        if (!is_digit(in.peek())) return std::unexpected(kInvalid);
        // Digits fill nanoseconds from the left, so ".5" adds 5*100000000; after the ninth digit
        // scale is 0, and further digits are consumed but add nothing.
        std::int64_t scale = 100'000'000;
        while (!in.at_end() && is_digit(in.peek())) {
            nanos += (in.peek() - '0') * scale;
            scale /= 10;
            in.advance();
        }
    }

    // An offset is required: "2024-05-01T10:00:00" ends here with premature end of input.
    auto offset = read_offset(in);
    if (!offset) return std::unexpected(offset.error());
    in.skip_space();
    if (!in.at_end()) return std::unexpected(kTrailing);

    // Ranges are checked only now that the whole text has been read, so trailing or invalid input
    // is reported ahead of out-of-range values.
    if (*year < -kMaxYear || *year > kMaxYear) return std::unexpected(kOutOfRange);
    if (*month < 1 || *month > 12) return std::unexpected(kOutOfRange);
    const auto m = static_cast<unsigned>(*month);
    // days_in_month takes the year, so 29 February passes only in a leap year.
    if (*day < 1 || *day > 31 || static_cast<unsigned>(*day) > days_in_month(*year, m))
        return std::unexpected(kOutOfRange);
    if (*hour > 23 || *minute > 59 || *second > 60) return std::unexpected(kOutOfRange);

    // Second 60 is stored as 59 with nanos raised by 1000000000, so 23:59:60.5 sorts after
    // 23:59:59.999 and before the next minute.
    const bool leap_second = *second == 60;
    const std::int64_t days = days_from_civil(*year, m, static_cast<unsigned>(*day));
    Instant t;
    // Local time minus the offset gives UTC: 12:00 at +02:00 (offset 7200) becomes 10:00Z.
    t.seconds = days * kSecondsPerDay + *hour * 3600 + *minute * 60 + (leap_second ? 59 : *second) - *offset;
    t.nanos = static_cast<std::uint32_t>(nanos + (leap_second ? kNanosPerSecond : 0));
    return t;
}

// Writes `v` in at least `width` digits, zero-padded, at `at`; returns the end.
char* put_digits(char* at, std::uint64_t v, int width) noexcept {
    // Twenty places hold the largest uint64; the do-while writes a single 0 for zero.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    // width only pads with zeros; a longer value is written in full.
    for (int i = n; i < width; ++i) *at++ = '0';
    while (n > 0) *at++ = digits[--n];
    return at;
}

// Date, `separator`, time of day, the fraction (3, 6 or 9 digits when not
// zero) and `zone`, laid out in a local buffer and appended at once.
void write_date_time(Instant t, char separator, std::string_view zone, std::string& out) {
    // Floor division: seconds -1 gives days -1 and secs 86399, which is 1969-12-31T23:59:59.
    std::int64_t days = t.seconds / kSecondsPerDay;
    std::int64_t secs = t.seconds % kSecondsPerDay;
    if (secs < 0) {
        secs += kSecondsPerDay;
        --days;
    }
    // A sign and at most 12 year digits, "-MM-DDThh:mm:ss.nnnnnnnnn" and the zone.
    char text[64];
    char* at = text;
    const base::CivilDate date = civil_from_days(days);
    // Years 0 to 9999 get four plain digits; any other year takes a sign and at least four digits,
    // as in -0001 or +10000.
    if (date.year >= 0 && date.year <= 9999) {
        at = put_digits(at, static_cast<std::uint64_t>(date.year), 4);
    } else {
        *at++ = date.year < 0 ? '-' : '+';
        at = put_digits(at, static_cast<std::uint64_t>(date.year < 0 ? -date.year : date.year), 4);
    }
    *at++ = '-';
    at = put_digits(at, date.month, 2);
    *at++ = '-';
    at = put_digits(at, date.day, 2);
    *at++ = separator;
    std::uint32_t nanos = t.nanos;
    std::int64_t second = secs % 60;
    // This undoes the leap-second encoding: second 59 with nanos 1500000000 is written as
    // ":60.500".
    if (nanos >= kNanosPerSecond) {  // leap second
        nanos -= kNanosPerSecond;
        second += 1;
    }
    // Hour and minute come from secs and not from second, so a leap second does not roll the
    // minute over.
    at = put_digits(at, static_cast<std::uint64_t>(secs / 3600), 2);
    *at++ = ':';
    at = put_digits(at, static_cast<std::uint64_t>(secs / 60 % 60), 2);
    *at++ = ':';
    at = put_digits(at, static_cast<std::uint64_t>(second), 2);
    if (nanos != 0) {
        *at++ = '.';
        // Zeros are dropped three digits at a time: 500000000 writes ".500", 123456000 writes
        // ".123456", and 123456789 keeps all nine.
        if (nanos % 1'000'000 == 0) {
            at = put_digits(at, nanos / 1'000'000, 3);
        } else if (nanos % 1'000 == 0) {
            at = put_digits(at, nanos / 1'000, 6);
        } else {
            at = put_digits(at, nanos, 9);
        }
    }
    // copy returns the number of characters written, so adding it to at gives the end of the zone
    // text.
    at = zone.copy(at, zone.size()) + at;
    out.append(text, at);
}

}  // namespace

Instant latest_readable_instant() noexcept {
    // The first second of year 262144 minus one, with the largest nanos that is not a leap second.
    constexpr std::int64_t kLatestSecond = days_from_civil(kMaxYear + 1, 1, 1) * kSecondsPerDay - 1;
    return Instant{kLatestSecond, 999'999'999};
}

Instant Instant::now() noexcept {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return from_unix_nanos(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count());
}

Instant Instant::from_unix_nanos(std::int64_t nanos) noexcept {
    std::int64_t secs = nanos / kNanosPerSecond;
    // -1 ns gives secs 0 and rem -1, which becomes secs -1 and nanos 999999999.
    std::int64_t rem = nanos % kNanosPerSecond;
    if (rem < 0) {
        rem += kNanosPerSecond;
        --secs;
    }
    return {secs, static_cast<std::uint32_t>(rem)};
}

Instant Instant::plus_nanos(std::int64_t delta) const noexcept {
    // The sub-second parts are summed apart from the whole seconds, so the sum stays small. Nanos
    // 500000000 plus delta -700000000 gives -200000000, which becomes one second back with
    // 800000000. The extra second of a leap second carries into seconds here.
    std::int64_t total = static_cast<std::int64_t>(nanos) + delta % kNanosPerSecond;
    std::int64_t secs = seconds + delta / kNanosPerSecond + total / kNanosPerSecond;
    total %= kNanosPerSecond;
    if (total < 0) {
        total += kNanosPerSecond;
        --secs;
    }
    return {secs, static_cast<std::uint32_t>(total)};
}

std::expected<Instant, std::string> parse_datetime(std::string_view text) {
    auto parsed = parse(text);
    // The fixed message is copied into an owned string for the caller.
    if (!parsed) return std::unexpected(std::string(parsed.error()));
    return *parsed;
}

void write_rfc3339_z(Instant t, std::string& out) { write_date_time(t, 'T', "Z", out); }

std::string to_rfc3339_z(Instant t) {
    std::string out;
    write_rfc3339_z(t, out);
    return out;
}

std::string to_rfc3339_offset(Instant t) {
    std::string out;
    // Same digits as the Z form; only the zone text differs.
    write_date_time(t, 'T', "+00:00", out);
    return out;
}

std::string to_utc_display(Instant t) {
    std::string out;
    write_date_time(t, ' ', " UTC", out);
    return out;
}

}  // namespace hm::json
