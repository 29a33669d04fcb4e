#include "core/subagent_attenuation/debug_quote.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hm::subagent {
namespace {

std::string quoted(std::string_view text) {
    std::string out;
    append_debug_quoted(text, out);
    return out;
}

TEST(DebugQuote, EscapesQuotesBackslashesAndUnprintableCharacters) {
    struct Case {
        std::string_view input, expected;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"shell", R"("shell")"},
        {"", R"("")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\tmp)", R"("C:\\tmp")"},
        {"it's", R"("it's")"},  // a single quote stays as it is
        {"a\nb\rc\td", R"("a\nb\rc\td")"},
        {"nul\0end"sv, R"("nul\0end")"},
        {"bell\x07", R"("bell\u{7}")"},
        {"esc\x1b[0m", R"("esc\u{1b}[0m")"},
        {"del\x7f", R"("del\u{7f}")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                       // printable non-ASCII stays raw
        {"\xE2\x82\xAC 5", "\"\xE2\x82\xAC 5\""},                 // euro sign
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},             // emoji
        {"e\xCC\x81", R"("e\u{301}")"},                            // combining acute accent
        {"zero\xE2\x80\x8Bwidth", R"("zero\u{200b}width")"},       // U+200B
        {"rtl\xE2\x80\xAEoverride", R"("rtl\u{202e}override")"},   // U+202E
        {"nb\xC2\xA0sp", R"("nb\u{a0}sp")"},                       // no-break space
        {"\xEF\xBB\xBF" "bom", R"("\u{feff}bom")"},
        {"\xC2\x85", R"("\u{85}")"},                               // C1 control
        {"\xCD\xB8", R"("\u{378}")"},                              // unassigned
        {"\xE0\xA4\x95\xE0\xA4\xBC", "\"\xE0\xA4\x95\\u{93c}\""},  // Devanagari ka, then a nukta (Mn)
        {"\xE0\xA4\x83", "\"\xE0\xA4\x83\""},                      // a spacing mark (Mc) stays raw
        {"\xE0\xA6\xBE", R"("\u{9be}")"},                          // Mc, but a grapheme extender
        {"\xE2\x83\x9D", R"("\u{20dd}")"},                         // enclosing circle (Me)
        {"\xE2\x80\xA9", R"("\u{2029}")"},                         // paragraph separator
        {"\xF3\xA0\x81\x81", R"("\u{e0041}")"},                    // tag letter A
        {"\xF3\xB0\x80\x80", R"("\u{f0000}")"},                    // private use
        {"bad\xFFtail", R"("bad\xfftail")"},                       // not UTF-8
        {"\xC3", R"("\xc3")"},                                     // truncated sequence
        {"\xED\xA0\x80", R"("\xed\xa0\x80")"},                     // encoded surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(quoted(c.input), c.expected) << c.input;
}

TEST(DebugQuote, ListsAndOptionals) {
    std::string out;
    const std::vector<std::string_view> entries{"shell", "a\"b", "net"};
    append_debug_list(entries, out);
    EXPECT_EQ(out, R"(["shell", "a\"b", "net"])");

    out.clear();
    append_debug_list({}, out);
    EXPECT_EQ(out, "[]");

    out.clear();
    append_debug_optional(std::nullopt, out);
    out += " ";
    append_debug_optional("x\"y", out);
    EXPECT_EQ(out, R"(None Some("x\"y"))");
}

}  // namespace
}  // namespace hm::subagent
