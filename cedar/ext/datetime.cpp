/*
 * Parses Cedar datetime text into a signed count of UTC milliseconds since the epoch, and does the
 * arithmetic on that count. parse checks the shape of the whole string with matches before reading
 * any field with number. It then validates the calendar date, the time of day and the offset,
 * building the millisecond count as it goes. offset, duration_since and to_date use checked 64-bit
 * arithmetic and report a wrap as a message built with to_string. to_time folds the count into a
 * single day with a floor modulo.
 */
#include "cedar/ext/datetime.hpp"

#include <cstddef>

#include "base/ascii.hpp"
#include "base/civil_date.hpp"

namespace cedar::ext {

namespace {

using base::is_digit;

// 24 * 60 * 60 * 1000; both the day count from days_from_civil and the modulo in to_time scale by
// it.
constexpr std::int64_t ms_per_day = 86'400'000;

// True when `text` has the shape of `shape`, where '9' stands for any ASCII
// digit and every other character for itself.
bool matches(std::string_view text, std::string_view shape) noexcept {
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == '9' ? !is_digit(text[i]) : text[i] != shape[i]) return false;
    }
    return true;
}

// The value of the digits text[at, at + count); the caller has checked them.
int number(std::string_view text, std::size_t at, std::size_t count) noexcept {
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) n = n * 10 + (text[i] - '0');
    return n;
}

}  // namespace

std::expected<DateTime, std::string> DateTime::parse(std::string_view text) {
    const auto fail = [](std::string message) { return std::unexpected(std::move(message)); };

    // Shape first, for the whole string.
    if (text.size() < 10 || !matches(text.substr(0, 10), "9999-99-99")) return fail("invalid date pattern");
    // Any character past the ten date characters commits the text to the time form, so "2024-01-01
    // " fails on the time pattern instead of being read as a bare date.
    const bool has_time = text.size() > 10;
    std::string_view suffix;
    if (has_time) {
        if (text.size() < 19 || !matches(text.substr(10, 9), "T99:99:99"))
            return fail("invalid hour/minute/second pattern");
        suffix = text.substr(19);
        // The part after the seconds must be one of six exact shapes, so the field reads below can
        // index it without further length checks.
        if (suffix != "Z" && !matches(suffix, ".999Z") && !matches(suffix, "+9999") &&
            !matches(suffix, "-9999") && !matches(suffix, ".999+9999") && !matches(suffix, ".999-9999"))
            return fail("invalid millisecond and/or offset pattern");
    }

    const int year = number(text, 0, 4);
    const auto month = static_cast<unsigned>(number(text, 5, 2));
    const auto day = static_cast<unsigned>(number(text, 8, 2));
    if (month < 1 || month > 12 || day < 1 || day > base::days_in_month(year, month))
        return fail("invalid date: " + std::string(text.substr(0, 10)));
    std::int64_t ms = base::days_from_civil(year, month, day) * ms_per_day;
    if (!has_time) return from_epoch_milliseconds(ms);

    const int hour = number(text, 11, 2);
    const int minute = number(text, 14, 2);
    const int second = number(text, 17, 2);
    if (hour > 23 || minute > 59 || second > 59)
        return fail("invalid hour/minute/second: " + std::string(text.substr(11, 8)));
    // Example: 11:35:00 adds (11 * 60 + 35) * 60 * 1000 = 41,700,000 ms; the int64 literal makes
    // the final multiply 64-bit.
    ms += ((hour * 60 + minute) * 60 + second) * std::int64_t{1000};

    if (suffix.starts_with('.')) {
        // Three digits are milliseconds as they stand; removing ".SSS" leaves either "Z" or a sign
        // followed by four digits.
        ms += number(suffix, 1, 3);
        suffix.remove_prefix(4);
    }
    if (suffix != "Z") {
        const int offset_hour = number(suffix, 1, 2);
        const int offset_minute = number(suffix, 3, 2);
        // Cedar prints the two fields as plain numbers side by side: +0060 gives "060".
        if (offset_hour > 23 || offset_minute > 59)
            return fail("invalid offset range: " + std::to_string(offset_hour) + std::to_string(offset_minute));
        // Example: +0100 gives 3,600,000 ms, so 11:35 local time becomes 10:35 UTC after the
        // subtraction below.
        const std::int64_t offset_ms = (offset_hour * 60 + offset_minute) * std::int64_t{60'000};
        // Local time minus its offset is UTC.
        ms += suffix.front() == '+' ? -offset_ms : offset_ms;
    }
    return from_epoch_milliseconds(ms);
}

std::expected<DateTime, std::string> DateTime::offset(Duration d) const {
    std::int64_t result = 0;
    // __builtin_add_overflow reports whether the true sum fits in int64, so a wrap becomes an
    // error instead of a wrong instant.
    if (__builtin_add_overflow(ms_, d.to_milliseconds(), &result))
        return std::unexpected("overflows when adding an offset: " + to_string() + "+(" + d.to_string() + ")");
    return from_epoch_milliseconds(result);
}

std::expected<Duration, std::string> DateTime::duration_since(DateTime earlier) const {
    std::int64_t result = 0;
    if (__builtin_sub_overflow(ms_, earlier.ms_, &result))
        return std::unexpected("overflows when computing the duration between " + to_string() + " and " +
                               earlier.to_string());
    return Duration::from_milliseconds(result);
}

std::expected<DateTime, std::string> DateTime::to_date() const {
    // Subtracting the floor remainder lands on the preceding midnight: for ms_ = -1, into_day is
    // 86,399,999 and the result is -86,400,000.
    const std::int64_t into_day = to_time().to_milliseconds();
    std::int64_t result = 0;
    if (__builtin_sub_overflow(ms_, into_day, &result))
        return std::unexpected("overflows when computing the date of " + to_string());
    return from_epoch_milliseconds(result);
}

Duration DateTime::to_time() const {
    // C++ % keeps the sign of ms_, so a negative remainder is moved up by one day to get a floor
    // modulo: -1 gives 86,399,999.
    const std::int64_t rest = ms_ % ms_per_day;
    return Duration::from_milliseconds(rest < 0 ? rest + ms_per_day : rest);
}

std::string DateTime::to_string() const {
    // Writing the value as an offset from the epoch gives every ms_ a printable form, including
    // instants outside the years that parse can produce.
    return "(datetime(\"1970-01-01\")).offset(duration(\"" + std::to_string(ms_) + "ms\"))";
}

}  // namespace cedar::ext
