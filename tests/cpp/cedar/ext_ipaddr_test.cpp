/*
 * Checks the Cedar ip extension type, which holds an IPv4 or IPv6 address with a prefix length and
 * keeps the host bits given in the text. Tests cover parsing and canonical printing, Cedar's exact
 * refusal messages, and equality. They also cover range inclusion and the loopback and multicast
 * checks, which consider the whole range a value names.
 */
#include "cedar/ext/ipaddr.hpp"

#include <gtest/gtest.h>

#include <string>

namespace cedar::ext {
namespace {

IpAddr ip(const char* text) {
    auto a = IpAddr::parse(text);
    EXPECT_TRUE(a.has_value()) << text << ": " << (a ? "" : a.error());
    return a.value_or(*IpAddr::parse("0.0.0.0"));
}

// A missing prefix means 32 or 128, and a full-length prefix is not printed. IPv6 prints in
// lowercase hex without leading zeros, and the longest zero run becomes '::'. A single zero group
// is still written out, as in 1:2:3:4:5:6:7:0. The last check confirms the printed text parses
// back to an equal value.
TEST(ExtIpAddr, ParsesAndPrintsCanonically) {
    struct Case {
        const char* text;
        bool v4;
        int prefix;
        const char* printed;
    };
    const Case cases[] = {
        {"127.0.0.1", true, 32, "127.0.0.1"},
        {"127.0.0.1/24", true, 24, "127.0.0.1/24"},  // host bits are kept
        {"1.2.3.4/32", true, 32, "1.2.3.4"},
        {"0.0.0.0/0", true, 0, "0.0.0.0/0"},
        {"255.255.255.255", true, 32, "255.255.255.255"},
        {"::", false, 128, "::"},
        {"::1", false, 128, "::1"},
        {"::/0", false, 0, "::/0"},
        {"ffee::/64", false, 64, "ffee::/64"},
        {"FFFF::1", false, 128, "ffff::1"},
        {"0000:0::00AB:1/64", false, 64, "::ab:1/64"},
        {"1:2:3:4:5:6:7:8/128", false, 128, "1:2:3:4:5:6:7:8"},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/128", false, 128, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
        {"1:2:3:4:5:6:7::", false, 128, "1:2:3:4:5:6:7:0"},  // "::" may stand for one group
        {"::2:3:4:5:6:7:8", false, 128, "0:2:3:4:5:6:7:8"},
        {"1::2:3:4:5:6:7", false, 128, "1:0:2:3:4:5:6:7"},
        {"1:0:0:1:0:0:0:1", false, 128, "1:0:0:1::1"},  // the longest zero run is elided
        {"1:0:0:0:1:0:0:1", false, 128, "1::1:0:0:1"},  // the first on a tie
        {"::ffff", false, 128, "::ffff"},
        {"1::", false, 128, "1::"},
    };
    for (const Case& c : cases) {
        const IpAddr a = ip(c.text);
        EXPECT_EQ(a.is_ipv4(), c.v4) << c.text;
        EXPECT_EQ(a.is_ipv6(), !c.v4) << c.text;
        EXPECT_EQ(a.prefix_length(), c.prefix) << c.text;
        EXPECT_EQ(a.to_string(), c.printed) << c.text;
        EXPECT_EQ(IpAddr::parse(a.to_string()), a) << c.text;
    }
    EXPECT_EQ(ip("10.0.0.0/8").to_cedar(), "ip(\"10.0.0.0/8\")");
}

// Checks run in a fixed order, each with Cedar's message. First comes length over 43 bytes, then
// two ':' with two '.' (embedded IPv4), then the address before the first '/', then the prefix.
// Without a '/', a bad address gets the plain invalid message.
TEST(ExtIpAddr, RefusesWithCedarsMessage) {
    struct Case {
        const char* text;
        std::string message;
    };
    const auto embedded = [](std::string text) {
        return "error parsing IP address from string: We do not accept IPv4 embedded in IPv6 (e.g., "
               "::ffff:127.0.0.1). Found: `" + text + "`";
    };
    const auto invalid = [](std::string text) { return "invalid IP address: " + text; };
    const auto invalid_before_prefix = [](std::string text) {
        return "error parsing IP address from the string `" + text + "`: invalid IP address syntax";
    };
    const Case cases[] = {
        {"", invalid("")},
        {"380.0.0.1", invalid("380.0.0.1")},
        {"256.0.0.0", invalid("256.0.0.0")},
        {"ab.ab.ab.ab", invalid("ab.ab.ab.ab")},
        {"01.0.0.1", invalid("01.0.0.1")},  // no leading zeros in octets
        {"1.2.3.04", invalid("1.2.3.04")},
        {"0.0.0.00", invalid("0.0.0.00")},
        {"1.2.3", invalid("1.2.3")},
        {"1.2.3.4.5", invalid("1.2.3.4.5")},
        {"1.2.3.-4", invalid("1.2.3.-4")},
        {" 1.2.3.4", invalid(" 1.2.3.4")},
        {"1.2.3.4 ", invalid("1.2.3.4 ")},
        {"1.2.3.4:80", invalid("1.2.3.4:80")},
        {"fzz::1", invalid("fzz::1")},
        {"00000::1", invalid("00000::1")},
        {"1:2:3:4:5:6:7", invalid("1:2:3:4:5:6:7")},
        {"1:2:3:4:5:6:7:8:9", invalid("1:2:3:4:5:6:7:8:9")},
        {"1:2:3:4:5:6:7:8::", invalid("1:2:3:4:5:6:7:8::")},
        {"::1:2:3:4:5:6:7:8", invalid("::1:2:3:4:5:6:7:8")},
        {"1:::2", invalid("1:::2")},
        {"1::2::3", invalid("1::2::3")},
        {":1::2", invalid(":1::2")},
        {"1::2:", invalid("1::2:")},
        {"fe80::1%eth0", invalid("fe80::1%eth0")},
        {"[::1]", invalid("[::1]")},
        {"::1.2", invalid("::1.2")},  // one '.' is not taken for an embedded IPv4
        {"1:2:3.4", invalid("1:2:3.4")},
        // Two ':' and two '.' anywhere, the prefix included, mean an embedded IPv4.
        {"::ffff:1.2.3.4", embedded("::ffff:1.2.3.4")},
        {"::1.2.3.4", embedded("::1.2.3.4")},
        {"64:ff9b::1.2.3.4", embedded("64:ff9b::1.2.3.4")},
        {"1.2.3.4::", embedded("1.2.3.4::")},
        {"::ffff:1.2.3.4/24", embedded("::ffff:1.2.3.4/24")},
        {"::256.1.1.1", embedded("::256.1.1.1")},
        {"::1.2.3", embedded("::1.2.3")},
        {"a:b:c.d.e", embedded("a:b:c.d.e")},
        {"::1/1.2.3", embedded("::1/1.2.3")},
        // Over 43 bytes is refused first, whatever the text.
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/0128",
         "error parsing IP address from string `ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff/0128`: "
         "string length is too large"},
        {"::ffff:1.2.3.4//////////////////////////////",
         "error parsing IP address from string `::ffff:1.2.3.4//////////////////////////////`: "
         "string length is too large"},
        {"ab.ab/999", invalid_before_prefix("ab.ab")},
        {"/8", invalid_before_prefix("")},
        {"1.2.3.4/33", "error parsing prefix: 33 is larger than the limit 32"},
        {"1.2.3.4/99", "error parsing prefix: 99 is larger than the limit 32"},
        {"::/129", "error parsing prefix: 129 is larger than the limit 128"},
        {"::/999", "error parsing prefix from the string `999`: number too large to fit in target type"},
        {"1.2.3.4/100", "error parsing prefix: string length 3 is too large"},
        {"1.2.3.4/032", "error parsing prefix: string length 3 is too large"},
        {"127.0.0.1/8/24", "error parsing prefix: string length 4 is too large"},
        {"::/1000", "error parsing prefix: string length 4 is too large"},
        {"fee::/64::1", "error parsing prefix: string length 5 is too large"},
        {"1.2.3.4/08", "error parsing prefix `08`: leading zero(s)"},
        {"1.2.3.4/00", "error parsing prefix `00`: leading zero(s)"},
        {"::1/064", "error parsing prefix `064`: leading zero(s)"},
        {"1.2.3.4/0 ", "error parsing prefix `0 `: encountered non-digit"},
        {"1.2.3.4/-1", "error parsing prefix `-1`: encountered non-digit"},
        {"::/+1", "error parsing prefix `+1`: encountered non-digit"},
        {"::/0x1", "error parsing prefix `0x1`: encountered non-digit"},
        {"1.2.3.4/", "error parsing prefix from the string ``: cannot parse integer from empty string"},
    };
    for (const Case& c : cases) {
        auto a = IpAddr::parse(c.text);
        ASSERT_FALSE(a.has_value()) << c.text;
        EXPECT_EQ(a.error(), c.message) << c.text;
    }
}

TEST(ExtIpAddr, EqualityCoversVersionAddressAndPrefix) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"10.0.0.1", "10.0.0.1/32", true},
        {"::1", "0:0::0001/128", true},
        {"ABCD::", "abcd::", true},
        {"10.0.0.1/24", "10.0.0.1/24", true},
        {"10.0.0.1/24", "10.0.0.2/24", false},
        {"10.0.0.0/24", "10.0.0.0/25", false},
        {"127.0.0.1", "::1", false},
        {"0.0.0.0", "::", false},
        {"127.0.0.1", "192.168.0.1/24", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ip(c.a) == ip(c.b), c.equal) << c.a << " == " << c.b;
}

TEST(ExtIpAddr, RangeInclusion) {
    struct Case {
        const char* inner;
        const char* range;
        bool inside;
    };
    const Case cases[] = {
        {"192.168.0.1", "192.168.0.1/24", true},
        {"192.168.0.1", "192.168.0.1/28", true},
        {"192.168.0.75", "192.168.0.1/24", true},
        {"192.168.0.75", "192.168.0.1/28", false},
        {"1:2:3:4::", "1:2:3:4::/48", true},
        {"192.168.0.1", "1:2:3:4::", false},
        {"1.2.3.4", "::/0", false},
        {"::", "0.0.0.0/0", false},
        {"1.2.3.4", "0.0.0.0/0", true},
        {"1.2.3.4", "1.2.3.4", true},
        {"1.2.3.4", "1.2.3.5", false},
        {"1.2.3.4/31", "1.2.3.4", false},  // a range is inside only when all of it is
        {"10.0.0.0/8", "10.0.0.1/24", false},
        {"10.0.0.5/24", "10.0.0.200/24", true},
        {"10.0.0.5/24", "10.0.0.200/25", false},
        {"10.0.0.5/25", "10.0.0.200/24", true},
        {"0.0.0.0/0", "255.0.0.0/0", true},
        {"::/0", "ffff::/0", true},
        {"::ffff", "::/112", true},
        {"::1:0", "::/112", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ip(c.inner).is_in_range(ip(c.range)), c.inside) << c.inner << " in " << c.range;
}

TEST(ExtIpAddr, LoopbackAndMulticastCoverTheWholeRange) {
    struct Case {
        const char* text;
        bool loopback;
        bool multicast;
    };
    const Case cases[] = {
        {"127.0.0.1", true, false},
        {"127.0.0.2", true, false},
        {"127.255.255.255", true, false},
        {"127.0.0.1/8", true, false},
        {"127.0.0.1/24", true, false},
        {"127.0.0.1/7", false, false},
        {"128.0.0.0", false, false},
        {"::1", true, false},
        {"::1/128", true, false},
        {"::1/127", false, false},
        {"::2", false, false},
        {"::", false, false},
        {"::ffff:7f00:1", false, false},  // IPv4-mapped loopback is not IPv6 loopback
        {"224.0.0.1", false, true},
        {"239.255.255.255", false, true},
        {"239.0.0.0/4", false, true},
        {"224.0.0.1/3", false, false},
        {"223.255.255.255", false, false},
        {"240.0.0.0", false, false},
        {"0.0.0.0/0", false, false},
        {"ff00::2", false, true},
        {"ffff::1", false, true},
        {"ff00::/8", false, true},
        {"ff00::/7", false, false},
        {"fe00::1", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ip(c.text).is_loopback(), c.loopback) << c.text;
        EXPECT_EQ(ip(c.text).is_multicast(), c.multicast) << c.text;
    }
}

}  // namespace
}  // namespace cedar::ext
