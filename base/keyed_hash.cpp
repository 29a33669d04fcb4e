#include "base/keyed_hash.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>

namespace base {
namespace {

struct Key {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

// Drawn once, on first use. Should the OS refuse random bytes, the key falls
// back to what varies per process (addresses, time, pid): weaker, but a hash
// must always answer.
Key make_key() noexcept {
    std::array<unsigned char, 16> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const auto here = reinterpret_cast<std::uintptr_t>(&bytes);
        const std::uint64_t fallback[2] = {now ^ (static_cast<std::uint64_t>(getpid()) << 32), here ^ (now << 17)};
        std::memcpy(bytes.data(), fallback, bytes.size());
    }
    Key key;
    std::memcpy(&key.k0, bytes.data(), 8);
    std::memcpy(&key.k1, bytes.data() + 8, 8);
    return key;
}

const Key& process_key() noexcept {
    static const Key key = make_key();
    return key;
}

constexpr std::uint64_t rotl(std::uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

// Each kind of input finishes with its own constant (texts with SipHash's
// own), so inputs of two kinds that absorb the same words still hash apart.
enum class Domain : std::uint64_t { Text = 0xff, Integer = 0xfe, TextPair = 0xfd };

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    explicit SipState(const Key& key) noexcept
        : v0(key.k0 ^ 0x736f6d6570736575ULL),
          v1(key.k1 ^ 0x646f72616e646f6dULL),
          v2(key.k0 ^ 0x6c7967656e657261ULL),
          v3(key.k1 ^ 0x7465646279746573ULL) {}

    void round() noexcept {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }

    void absorb(std::uint64_t m) noexcept {
        v3 ^= m;
        round();
        v0 ^= m;
    }

    std::uint64_t finish(Domain domain) noexcept {
        v2 ^= static_cast<std::uint64_t>(domain);
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

std::uint64_t load_word(const unsigned char* p) noexcept {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < 8; ++i) out |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return out;
}

// The n < 8 bytes at p as a little-endian word, zero-padded: two overlapping
// loads or three bytes, with no loop over the bytes.
std::uint64_t load_tail(const unsigned char* p, std::size_t n) noexcept {
    if (n >= 4) {
        const auto low = static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[1]) << 8 |
                         static_cast<std::uint64_t>(p[2]) << 16 | static_cast<std::uint64_t>(p[3]) << 24;
        const unsigned char* q = p + n - 4;
        const auto high = static_cast<std::uint64_t>(q[0]) | static_cast<std::uint64_t>(q[1]) << 8 |
                          static_cast<std::uint64_t>(q[2]) << 16 | static_cast<std::uint64_t>(q[3]) << 24;
        return low | high << (8 * (n - 4));
    }
    if (n == 0) return 0;
    return static_cast<std::uint64_t>(p[0]) | static_cast<std::uint64_t>(p[n / 2]) << (8 * (n / 2)) |
           static_cast<std::uint64_t>(p[n - 1]) << (8 * (n - 1));
}

// Absorbs the whole words of `bytes`; the 0 to 7 bytes left, zero-padded.
std::uint64_t absorb_words(SipState& state, std::string_view bytes) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) state.absorb(load_word(p + i));
    return load_tail(p + i, n - i);
}

}  // namespace

std::uint64_t keyed_hash(std::string_view bytes) noexcept {
    SipState state(process_key());
    const std::uint64_t rest = absorb_words(state, bytes);
    state.absorb(rest | (static_cast<std::uint64_t>(bytes.size() & 0xff) << 56));
    return state.finish(Domain::Text);
}

std::uint64_t keyed_hash(std::uint64_t value) noexcept {
    SipState state(process_key());
    state.absorb(value);
    state.absorb(std::uint64_t{8} << 56);
    return state.finish(Domain::Integer);
}

std::uint64_t keyed_hash(std::string_view first, std::string_view second) noexcept {
    SipState state(process_key());
    // Each part's length comes before its words, so where one ends is never in doubt.
    for (const std::string_view part : {first, second}) {
        state.absorb(part.size());
        state.absorb(absorb_words(state, part));
    }
    return state.finish(Domain::TextPair);
}

}  // namespace base
