/*
 * Parses, tests and prints Cedar IP values held as a version, a 128-bit address and a prefix
 * length. parse first checks the overall length and rejects embedded IPv4. It then tries
 * parse_ipv4, falls back to parse_ipv6, whose groups come from parse_groups, and reads any
 * "/prefix" with parse_prefix. first and last use network_mask to turn address and prefix into the
 * bounds of a range. is_in_range, is_loopback and is_multicast compare those bounds. to_string
 * prints dotted IPv4 or compressed IPv6 and adds the prefix only when it is shorter than the
 * address width.
 */
#include "cedar/ext/ipaddr.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "base/ascii.hpp"

namespace cedar::ext {

namespace {

using base::hex_value;
using base::is_digit;
using Bits = IpAddr::Bits;

constexpr int width(IpAddr::Version v) noexcept { return v == IpAddr::Version::V4 ? 32 : 128; }

// The bits of a `width`-bit address that the prefix keeps.
Bits network_mask(int width, int prefix) noexcept {
    // The mask is kept within the address width; width 128 needs ~0 because shifting a 128-bit
    // value by 128 is not defined.
    const Bits all = width == 128 ? ~Bits{0} : (Bits{1} << width) - 1;
    // Prefix 0 is handled apart because all << width would shift by the full width.
    if (prefix == 0) return 0;
    // Example: width 32 and prefix 24 give 0xffffff00.
    return all & (all << (width - prefix));
}

// Four decimal octets; "0" is fine, "01" is not.
std::optional<Bits> parse_ipv4(std::string_view text) noexcept {
    Bits address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        std::size_t digits = 0;
        while (digits < text.size() && digits < 4 && is_digit(text[digits])) ++digits;
        // The scan allows a fourth digit so a run like "1234" is refused here; a first '0'
        // followed by more digits is a leading zero.
        if (digits == 0 || digits > 3 || (digits > 1 && text.front() == '0')) return std::nullopt;
        int octet = 0;
        for (std::size_t i = 0; i < digits; ++i) octet = octet * 10 + (text[i] - '0');
        if (octet > 255) return std::nullopt;
        // Octets enter most significant first, which leaves the address in the low 32 bits.
        address = (address << 8) | static_cast<Bits>(octet);
        text.remove_prefix(digits);
    }
    // Text left after the fourth octet, such as a fifth part, means the text is not IPv4.
    if (!text.empty()) return std::nullopt;
    return address;
}

using Groups = std::array<std::uint16_t, 8>;

// Colon-separated groups of 1-4 hex digits, appended to `groups` while
// `count` stays within `max_count`; an empty text is no groups.
bool parse_groups(std::string_view text, Groups& groups, int& count, int max_count) noexcept {
    if (text.empty()) return true;
    for (;;) {
        std::size_t digits = 0;
        unsigned value = 0;
        // A non-negative hex_value is taken as a hex digit; a fifth digit fails at once instead of
        // starting a new group.
        while (digits < text.size() && hex_value(text[digits]) >= 0) {
            if (digits == 4) return false;
            value = value * 16 + static_cast<unsigned>(hex_value(text[digits]));
            ++digits;
        }
        // No digits means an empty group, which catches a leading, trailing or doubled ':'; a
        // group past max_count also fails.
        if (digits == 0 || count == max_count) return false;
        groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(value);
        text.remove_prefix(digits);
        if (text.empty()) return true;
        if (text.front() != ':') return false;
        text.remove_prefix(1);
    }
}

std::optional<Bits> parse_ipv6(std::string_view text) noexcept {
    Groups head{};
    Groups tail{};
    int head_count = 0;
    int tail_count = 0;
    // Only the first "::" splits the text; a second one shows up in the tail as an empty group and
    // fails.
    const std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        if (!parse_groups(text, head, head_count, 8) || head_count != 8) return std::nullopt;
    } else {
        // "::" stands for at least one zero group.
        if (!parse_groups(text.substr(0, gap), head, head_count, 7)) return std::nullopt;
        // The tail may use only the slots the head left, with both together at most seven, so "::"
        // always stands for at least one group.
        if (!parse_groups(text.substr(gap + 2), tail, tail_count, 7 - head_count)) return std::nullopt;
    }
    Bits address = 0;
    for (int i = 0; i < head_count; ++i) address = (address << 16) | head[static_cast<std::size_t>(i)];
    // Example: for "1::2" the head value 1 is shifted up seven groups to bit 112, and the tail
    // value 2 fills the low bits.
    for (int i = head_count; i < 8; ++i) address <<= 16;  // the gap, then room for the tail
    Bits low = 0;
    for (int i = 0; i < tail_count; ++i) low = (low << 16) | tail[static_cast<std::size_t>(i)];
    return address | low;
}

std::string prefix_error(std::string_view prefix, std::string_view why) {
    return "error parsing prefix `" + std::string(prefix) + "`: " + std::string(why);
}

// Cedar's prefix rules, checked in Cedar's order: length of the text first
// (at most 2 characters for IPv4, 3 for IPv6), then digits only, then no
// leading zero, then the number itself.
std::expected<std::uint8_t, std::string> parse_prefix(std::string_view text, IpAddr::Version version) {
    const std::size_t max_length = version == IpAddr::Version::V4 ? 2 : 3;
    if (text.size() > max_length)
        return std::unexpected("error parsing prefix: string length " + std::to_string(text.size()) +
                               " is too large");
    if (!std::all_of(text.begin(), text.end(), is_digit))
        return std::unexpected(prefix_error(text, "encountered non-digit"));
    if (text.size() > 1 && text.front() == '0') return std::unexpected(prefix_error(text, "leading zero(s)"));
    if (text.empty())
        return std::unexpected(std::string(
            "error parsing prefix from the string ``: cannot parse integer from empty string"));
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    // Only an IPv6 prefix can reach this: a three-character IPv4 prefix already failed the length
    // check, so values 256..999 come from IPv6.
    if (value > 255)
        return std::unexpected("error parsing prefix from the string `" + std::string(text) +
                               "`: number too large to fit in target type");
    // Example: "/33" on IPv4 passes every check above and fails here with the limit 32.
    if (value > width(version))
        return std::unexpected("error parsing prefix: " + std::to_string(value) + " is larger than the limit " +
                               std::to_string(width(version)));
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::expected<IpAddr, std::string> IpAddr::parse(std::string_view text) {
    // The longest valid text, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128", has 43 bytes.
    if (text.size() > 43)
        return std::unexpected("error parsing IP address from string `" + std::string(text) +
                               "`: string length is too large");
    // Two ':' together with two '.' are refused before any parsing, even when the text would fit
    // neither form.
    if (std::count(text.begin(), text.end(), ':') >= 2 && std::count(text.begin(), text.end(), '.') >= 2)
        return std::unexpected(
            "error parsing IP address from string: We do not accept IPv4 embedded in IPv6 (e.g., "
            "::ffff:127.0.0.1). Found: `" + std::string(text) + "`");

    const std::size_t slash = text.find('/');
    // substr with npos keeps the whole text when there is no slash.
    const std::string_view address_text = text.substr(0, slash);

    Version version = Version::V4;
    // IPv4 is tried first; any text it refuses is tried as IPv6, and the version follows whichever
    // form succeeds.
    std::optional<Bits> address = parse_ipv4(address_text);
    if (!address) {
        version = Version::V6;
        address = parse_ipv6(address_text);
    }
    // The message depends on whether a slash was present: it quotes the whole text or only the
    // address part.
    if (!address) {
        if (slash == std::string_view::npos) return std::unexpected("invalid IP address: " + std::string(text));
        return std::unexpected("error parsing IP address from the string `" + std::string(address_text) +
                               "`: invalid IP address syntax");
    }

    if (slash == std::string_view::npos)
        return IpAddr(version, *address, static_cast<std::uint8_t>(width(version)));
    auto prefix = parse_prefix(text.substr(slash + 1), version);
    if (!prefix) return std::unexpected(std::move(prefix.error()));
    return IpAddr(version, *address, *prefix);
}

IpAddr::Bits IpAddr::first() const noexcept { return address_ & network_mask(width(version_), prefix_); }

IpAddr::Bits IpAddr::last() const noexcept {
    const int bits = width(version_);
    const Bits all = bits == 128 ? ~Bits{0} : (Bits{1} << bits) - 1;
    return first() | (all & ~network_mask(bits, prefix_));
}

bool IpAddr::is_in_range(const IpAddr& range) const noexcept {
    // Containment compares only the network bounds, so the host bits kept in either address do not
    // affect the result.
    return version_ == range.version_ && first() >= range.first() && last() <= range.last();
}

bool IpAddr::is_loopback() const noexcept {
    static constexpr IpAddr v4(Version::V4, Bits{127} << 24, 8);
    // The IPv6 loopback range is the single address ::1.
    static constexpr IpAddr v6(Version::V6, 1, 128);
    return is_in_range(is_ipv4() ? v4 : v6);
}

bool IpAddr::is_multicast() const noexcept {
    static constexpr IpAddr v4(Version::V4, Bits{224} << 24, 4);
    static constexpr IpAddr v6(Version::V6, Bits{0xff} << 120, 8);
    return is_in_range(is_ipv4() ? v4 : v6);
}

std::string IpAddr::to_string() const {
    std::string out;
    if (is_ipv4()) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            if (shift != 24) out += '.';
            out += std::to_string(static_cast<unsigned>((address_ >> shift) & 0xff));
        }
    } else {
        Groups groups{};
        for (std::size_t i = 0; i < 8; ++i) groups[i] = static_cast<std::uint16_t>(address_ >> (16 * (7 - i)));
        // RFC 5952: the longest run of two or more zero groups becomes "::",
        // the first such run on a tie.
        int best_start = -1;
        // Because best_length starts at 1, only runs of two or more zero groups qualify, and the
        // strict > keeps the first of equal runs.
        int best_length = 1;
        for (int i = 0; i < 8;) {
            int j = i;
            while (j < 8 && groups[j] == 0) ++j;
            if (j - i > best_length) {
                best_start = i;
                best_length = j - i;
            }
            // Jumps past a whole zero run, or moves one step past a non-zero group.
            i = j == i ? i + 1 : j;
        }
        constexpr char digits[] = "0123456789abcdef";
        for (int i = 0; i < 8; ++i) {
            if (i == best_start) {
                out += "::";
                i += best_length - 1;
                continue;
            }
            // No ':' is added right after "::", which would otherwise give three colons.
            if (i > 0 && !out.ends_with(':')) out += ':';
            bool started = false;
            for (int shift = 12; shift >= 0; shift -= 4) {
                const int nibble = (groups[i] >> shift) & 0xf;
                // Leading zero nibbles are dropped, but the last nibble always prints, so a zero
                // group shows as "0".
                if (nibble != 0 || started || shift == 0) {
                    out += digits[nibble];
                    started = true;
                }
            }
        }
    }
    // Example: 2001:db8::/32 has a zero run of length 6 starting at group 2, printed as
    // "2001:db8::" followed by "/32".
    if (prefix_ < width(version_)) out += "/" + std::to_string(prefix_);
    return out;
}

std::string IpAddr::to_cedar() const { return "ip(\"" + to_string() + "\")"; }

}  // namespace cedar::ext
