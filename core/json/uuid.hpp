// 128-bit UUIDs: random version-4 generation and parsing of the usual text forms.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace hm {

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() noexcept = default;
    constexpr explicit Uuid(const Bytes& bytes) noexcept : bytes_(bytes) {}

    // A version-4 UUID from the operating system's random source (through
    // fill_random's per-thread pool); fails (never aborts) when the system
    // cannot supply random bytes.
    [[nodiscard]] static std::expected<Uuid, std::string> new_v4();

    // Reads the simple (32 hex digits), hyphenated (8-4-4-4-12), braced
    // ("{...}") and URN ("urn:uuid:...") forms; hex digits in either case.
    [[nodiscard]] static std::expected<Uuid, std::string> parse(std::string_view text);

    // Length of the lower-case hyphenated text.
    static constexpr std::size_t kTextSize = 36;

    // Lower-case hyphenated text.
    [[nodiscard]] std::string to_string() const { return prefixed_text({}); }
    void append_to(std::string& out) const;
    // `prefix` followed by the text, allocated once at its final size.
    [[nodiscard]] std::string prefixed_text(std::string_view prefix) const;
    // Writes the text into the kTextSize characters at `out`.
    void write_text(char* out) const noexcept;

    [[nodiscard]] const Bytes& bytes() const noexcept { return bytes_; }
    [[nodiscard]] bool is_nil() const noexcept { return *this == Uuid{}; }

    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

}  // namespace hm

template <>
struct std::hash<hm::Uuid> {
    std::size_t operator()(const hm::Uuid& id) const noexcept {
        std::uint64_t a = 0, b = 0;
        for (int i = 0; i < 8; ++i) a = (a << 8) | id.bytes()[i];
        for (int i = 8; i < 16; ++i) b = (b << 8) | id.bytes()[i];
        return static_cast<std::size_t>(a ^ (b * 0x9e3779b97f4a7c15ULL));
    }
};
