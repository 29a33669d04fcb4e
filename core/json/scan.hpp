// Finding the bytes a JSON string cannot hold as they are: '"', '\\' and the
// control characters below 0x20. Shared by the reader and the writer.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hm::json {

inline bool is_string_stop(char c) noexcept {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

#if defined(__SSE2__)
// Bit k set when byte k of the 16 at `p` is a stop; `high` receives the bits
// of the bytes above 0x7F.
inline unsigned string_stops16(const char* p, unsigned& high) noexcept {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unsigned "below 0x20": min(byte, 0x1F) == byte.
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control)));
}
#endif

// Index of the first stop among the 8 bytes at `p`, 8 when none. Borrows may
// set bits above the first stop, never below it.
inline std::size_t first_stop8(const char* p) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native != std::endian::little) w = __builtin_bswap64(w);
    const auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    const std::uint64_t stops =
        zero_bytes(w ^ (kOnes * '"')) | zero_bytes(w ^ (kOnes * '\\')) | ((w - kOnes * 0x20) & ~w & kHigh);
    return stops == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(stops) / 8);
}

// Index of the first stop of `text` at or after `i`; text.size() when none.
inline std::size_t find_string_stop(std::string_view text, std::size_t i) noexcept {
    const char* const p = text.data();
    const std::size_t n = text.size();
    const std::size_t start = i;
#if defined(__SSE2__)
    unsigned high;
    for (; i + 16 <= n; i += 16) {
        if (const unsigned stops = string_stops16(p + i, high)) {
            return i + static_cast<std::size_t>(std::countr_zero(stops));
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        if (const std::size_t k = first_stop8(p + i); k < 8) return i + k;
    }
    if (i < n && n - start >= 8) {
        // The last 8 bytes; those before `i` were scanned already.
        const std::size_t k = first_stop8(p + n - 8);
        return k < 8 ? n - 8 + k : n;
    }
    while (i < n && !is_string_stop(p[i])) ++i;
    return i;
}

}  // namespace hm::json
