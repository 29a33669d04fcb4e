#include "core/storage/unicode_lowercase.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "base/utf8.hpp"

namespace hm::storage {
namespace {

// Code points first..last, every `stride`-th one, lower-case to cp + delta.
struct LowerRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::int32_t stride;
};

struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "core/storage/unicode_case_tables.inc"

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;
constexpr char32_t kCapitalIWithDot = 0x0130;
constexpr char32_t kReplacement = 0xFFFD;

// Ranges must be sorted by first and must not overlap: upper_bound finds the first range that
// starts past c, so only the range before it can hold c. With [10,20] and [30,40], c=25 stops at
// [30,40], and since 25 > 20 the answer is false.
bool in_ranges(std::span<const CodeRange> ranges, char32_t c) {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                               [](char32_t value, const CodeRange& range) { return value < range.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

char32_t simple_lower(char32_t c) {
    const std::span<const LowerRun> runs(kLowerRuns);
    auto it = std::upper_bound(runs.begin(), runs.end(), c,
                               [](char32_t value, const LowerRun& run) { return value < run.first; });
    if (it == runs.begin()) return c;
    const LowerRun& run = *std::prev(it);
    // A run covers every stride-th point from its first. With first 100, stride 2 and delta 1, 104
    // maps to 105, while 103 is off the stride and stays as it is.
    if (c > run.last || (c - run.first) % static_cast<char32_t>(run.stride) != 0) return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + run.delta);
}

bool is_case_ignorable(char32_t c) { return in_ranges(kCaseIgnorable, c); }
bool is_cased(char32_t c) { return in_ranges(kCasedNotIgnorable, c); }

struct Char {
    char32_t code_point;  // U+FFFD for a byte that is not well-formed UTF-8
    std::string_view bytes;
};

// Expects non-empty text. The accepted lead bytes leave out those that can only start overlong
// two-byte forms and those past the four-byte limit. A rejected sequence yields just one byte, so
// the caller still moves forward.
Char decode_first(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const Char malformed{kReplacement, text.substr(0, 1)};
    if (lead < 0x80) return {lead, text.substr(0, 1)};

    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return malformed;
    }
    // A sequence cut short by the end of the text counts as malformed instead of being read past
    // the end.
    if (text.size() < length) return malformed;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return malformed;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return malformed;
    return {value, text.substr(0, length)};
}

// Capital sigma ends a word when a cased letter comes before it and none
// after it, looking past case-ignorable characters (apostrophes, accents) on
// both sides.
bool is_final_sigma(const std::vector<Char>& chars, std::size_t at) {
    std::size_t before = at;
    while (before > 0 && is_case_ignorable(chars[before - 1].code_point)) --before;
    // If there is no cased letter before the sigma (only ignorables back to the start), it does
    // not end a word.
    if (before == 0 || !is_cased(chars[before - 1].code_point)) return false;
    std::size_t after = at + 1;
    while (after < chars.size() && is_case_ignorable(chars[after].code_point)) ++after;
    return after == chars.size() || !is_cased(chars[after].code_point);
}

}  // namespace

std::string to_lower_full(std::string_view text) {
    std::vector<Char> chars;
    for (std::size_t at = 0; at < text.size();) {
        chars.push_back(decode_first(text.substr(at)));
        at += chars.back().bytes.size();
    }

    std::string out;
    // The reserve is only a hint, because the dotted I's replacement can make the output longer
    // than the input.
    out.reserve(text.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].code_point;
        if (c == kCapitalSigma) {
            base::append_utf8(out, is_final_sigma(chars, i) ? kFinalSigma : kSmallSigma);
        } else if (c == kCapitalIWithDot) {
            out += "i\xCC\x87";  // "i" followed by U+0307 COMBINING DOT ABOVE
        } else if (const char32_t lower = simple_lower(c); lower != c) {
            base::append_utf8(out, lower);
        } else {
            // Copying the original bytes instead of re-encoding leaves malformed bytes exactly as
            // they came.
            out += chars[i].bytes;
        }
    }
    return out;
}

}  // namespace hm::storage
