/*
 * Tests that Uuid makes random version-4 ids with the right variant bits, parses several text
 * forms to one lowercase canonical form, writes text either with a prefix or by appending to a
 * string, and refuses malformed input.
 */
#include "core/json/uuid.hpp"

#include <gtest/gtest.h>

namespace hm {
namespace {

TEST(Uuid, NewV4HasVersionAndVariantBits) {
    const Uuid a = *Uuid::new_v4();
    const Uuid b = *Uuid::new_v4();
    EXPECT_NE(a, b);
    const std::string text = a.to_string();
    ASSERT_EQ(text.size(), 36u);
    // Index 14 is the version digit and index 19 the variant digit, which must be one of 8, 9, a
    // or b.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
    for (char c : text) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << text;
}

TEST(Uuid, ParsesEveryTextForm) {
    const std::string canonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";
    for (const char* text : {"67e55044-10b1-426f-9247-bb680e5fe0c8", "67e5504410b1426f9247bb680e5fe0c8",
                             "{67e55044-10b1-426f-9247-bb680e5fe0c8}", "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
                             "67E55044-10B1-426F-9247-BB680E5FE0C8"}) {
        auto id = Uuid::parse(text);
        ASSERT_TRUE(id.has_value()) << text;
        EXPECT_EQ(id->to_string(), canonical);
    }
}

TEST(Uuid, TextFormsAgree) {
    const Uuid id = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
    const std::string text = "67e55044-10b1-426f-9247-bb680e5fe0c8";
    EXPECT_EQ(id.to_string(), text);
    // The longest prefix makes the result outgrow the string's small-string room, so both writers
    // must also work when the string has to grow.
    for (const std::string prefix : {"", "evt_", "exec_", "a prefix longer than the text's small-string room "}) {
        EXPECT_EQ(id.prefixed_text(prefix), prefix + text) << prefix;
        std::string appended = prefix;
        id.append_to(appended);
        EXPECT_EQ(appended, prefix + text) << prefix;
    }
}

TEST(Uuid, RefusesMalformedText) {
    // Refuses text that is short, uses a wrong separator, has a non-hex digit, has an unclosed
    // brace, starts with a leading space, or gives the URN prefix in uppercase, even though
    // uppercase hex digits are accepted.
    for (const char* text : {"", "default", "67e55044-10b1-426f-9247-bb680e5fe0c", "67e55044_10b1-426f-9247-bb680e5fe0c8",
                             "67e55044-10b1-426f-9247-bb680e5fe0cg", "{67e55044-10b1-426f-9247-bb680e5fe0c8",
                             "URN:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8", " 67e55044-10b1-426f-9247-bb680e5fe0c8"})
        EXPECT_FALSE(Uuid::parse(text).has_value()) << text;
}

}  // namespace
}  // namespace hm
