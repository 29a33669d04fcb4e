/*
 * Checks which names EntityType::parse accepts and that each prints back unchanged. It also checks
 * how a namespaced name splits into basename and namespace part, and how EntityUid escapes quotes,
 * backslashes and newlines in its id.
 */
#include <gtest/gtest.h>

#include "cedar/entity_uid.hpp"

namespace {

TEST(CedarEntityType, ParsesNamesAndRefusesTheRest) {
    for (const char* ok : {"A", "_a1", "A::B::C", "principal", "permit", "Action"}) {
        auto t = cedar::EntityType::parse(ok);
        ASSERT_TRUE(t.has_value()) << ok;
        EXPECT_EQ(t->str(), ok);
    }
    // Refused: empty names, a leading digit, empty or single-colon path parts, spaces, the words
    // if and in, the __cedar prefix and characters outside identifiers.
    for (const char* bad : {"", "1A", "A::", "::A", "A:B", "A ::B", " A", "A::if", "in", "__cedar", "__cedar::A",
                            "A-B", "A::\"b\""}) {
        auto t = cedar::EntityType::parse(bad);
        EXPECT_FALSE(t.has_value()) << bad;
        if (!t) {
            EXPECT_FALSE(t.error().empty());
        }
    }
    auto t = cedar::EntityType::parse("NS::Inner::User");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->basename(), "User");
    EXPECT_EQ(t->namespace_part(), "NS::Inner");
}

TEST(CedarEntityUid, DisplaysWithAnEscapedId) {
    cedar::EntityUid uid{cedar::EntityType::from_checked("User"), "a\"b\\c\n"};
    EXPECT_EQ(uid.to_string(), "User::\"a\\\"b\\\\c\\n\"");
}

}  // namespace
