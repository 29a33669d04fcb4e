/*
 * Recognises Unicode White_Space in UTF-8 text byte by byte. white_space_length handles ASCII
 * directly and passes bytes from 0x80 up to non_ascii_space, which matches the exact encodings of
 * the listed code points. trim_white_space walks forward with that length and backward with
 * white_space_before, which tries each possible length ending at the cut. white_space_tokens
 * alternates between skipping a whitespace run and collecting a non-whitespace run.
 */
#include "core/json/white_space.hpp"

namespace hm {
namespace {

// White_Space code points outside ASCII, with their UTF-8 encodings:
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
std::size_t non_ascii_space(std::string_view text, std::size_t pos) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const std::size_t left = text.size() - pos;
    // byte(0) is safe to read because callers pass pos < size. The bytes C2 85 are U+0085 and C2
    // A0 are U+00A0.
    if (byte(0) == 0xC2 && left >= 2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
    if (left < 3) return 0;
    if (byte(0) == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // U+1680
    if (byte(0) == 0xE2 && byte(1) == 0x80) {
        const unsigned char c = byte(2);
        // After E2 80, third bytes 80..8A cover U+2000..U+200A, A8 and A9 are U+2028 and U+2029,
        // and AF is U+202F.
        if ((c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF) return 3;
    }
    if (byte(0) == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
    if (byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Length of the White_Space character that ends just before `end`, or 0.
std::size_t white_space_before(std::string_view text, std::size_t end) noexcept {
    // This tries lengths 1 to 3 for a whitespace character that starts at end-len and ends exactly
    // at end. For a text ending in E3 80 80, lengths 1 and 2 start on the continuation byte 0x80
    // and give 0, while length 3 starts on E3 and gives 3.
    for (std::size_t len = 1; len <= 3 && len <= end; ++len)
        if (white_space_length(text, end - len) == len) return len;
    return 0;
}

}  // namespace

std::size_t white_space_length(std::string_view text, std::size_t pos) noexcept {
    if (pos >= text.size()) return 0;
    const char c = text[pos];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (static_cast<unsigned char>(c) < 0x80) return 0;
    return non_ascii_space(text, pos);
}

std::string_view trim_white_space(std::string_view text) noexcept {
    std::size_t begin = 0;
    while (std::size_t n = white_space_length(text, begin)) begin += n;
    std::size_t end = text.size();
    // end > begin keeps the backward walk from re-entering bytes the forward loop already removed,
    // so an all-whitespace text yields an empty view.
    while (end > begin) {
        const std::size_t n = white_space_before(text, end);
        if (n == 0) break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

std::vector<std::string_view> white_space_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (std::size_t n = white_space_length(text, pos)) pos += n;
        const std::size_t start = pos;
        while (pos < text.size() && white_space_length(text, pos) == 0) ++pos;
        // This drops the empty run left when trailing whitespace ends the text.
        if (pos > start) tokens.push_back(text.substr(start, pos - start));
    }
    return tokens;
}

}  // namespace hm
