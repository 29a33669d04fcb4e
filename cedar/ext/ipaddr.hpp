// Cedar's `ipaddr`: an IPv4 or IPv6 address with a prefix length. A bare
// address has the full prefix (/32 or /128). Host bits under the prefix are
// kept: ip("10.0.0.1/24") and ip("10.0.0.2/24") are different values.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace cedar::ext {

class IpAddr {
public:
    enum class Version : std::uint8_t { V4, V6 };
    // An IPv4 address sits in the low 32 bits.
    using Bits = unsigned __int128;

    // Accepts "a.b.c.d" (decimal octets, no leading zeros) and the usual IPv6
    // text (1-4 hex digits per group, at most one "::"), each with an optional
    // "/prefix" in decimal without leading zeros. Refuses zone ids, brackets,
    // white space and every IPv4-in-IPv6 form. Checked in Cedar's order with
    // Cedar's messages: a text over 43 bytes first, then any text with two or
    // more ':' and two or more '.' as embedded IPv4, then the address, then
    // the prefix.
    [[nodiscard]] static std::expected<IpAddr, std::string> parse(std::string_view text);

    [[nodiscard]] constexpr Version version() const noexcept { return version_; }
    [[nodiscard]] constexpr Bits address() const noexcept { return address_; }
    [[nodiscard]] constexpr std::uint8_t prefix_length() const noexcept { return prefix_; }

    [[nodiscard]] constexpr bool is_ipv4() const noexcept { return version_ == Version::V4; }
    [[nodiscard]] constexpr bool is_ipv6() const noexcept { return version_ == Version::V6; }
    // The whole range lies in 127.0.0.0/8 or is exactly ::1.
    [[nodiscard]] bool is_loopback() const noexcept;
    // The whole range lies in 224.0.0.0/4 or ff00::/8.
    [[nodiscard]] bool is_multicast() const noexcept;
    // Same version and this range (network of address and prefix) lies within
    // `range`'s; a bare address is a range of one.
    [[nodiscard]] bool is_in_range(const IpAddr& range) const noexcept;

    // Canonical text: dotted IPv4, RFC 5952 IPv6, "/prefix" only when shorter
    // than the address: "10.0.0.1/24", "::1", "2001:db8::/32".
    [[nodiscard]] std::string to_string() const;
    // ip("10.0.0.1/24")
    [[nodiscard]] std::string to_cedar() const;

    // Equal when version, address and prefix are; ordered IPv4 first, then by
    // address, then by prefix.
    friend constexpr auto operator<=>(const IpAddr&, const IpAddr&) noexcept = default;

private:
    constexpr IpAddr(Version version, Bits address, std::uint8_t prefix) noexcept
        : version_(version), address_(address), prefix_(prefix) {}

    [[nodiscard]] Bits first() const noexcept;
    [[nodiscard]] Bits last() const noexcept;

    // Declared in comparison order.
    Version version_;
    Bits address_;
    std::uint8_t prefix_;
};

}  // namespace cedar::ext
