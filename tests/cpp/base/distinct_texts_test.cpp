#include "base/distinct_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<std::string> added;
    std::vector<std::string> kept;
};

// Four texts are scanned, the rest go through the index: repeats are dropped
// on either side of the switch, and of texts met before it as well as after.
TEST(DistinctTexts, KeepsEachTextOnceInTheOrderFirstMet) {
    const Case cases[] = {
        {"none", {}, {}},
        {"repeats among the scanned", {"b", "a", "b", "a"}, {"b", "a"}},
        {"exactly the scanned count", {"d", "c", "b", "a", "a"}, {"d", "c", "b", "a"}},
        {"a scanned text met again past the switch", {"e", "d", "c", "b", "a", "e", "b", "f", "a"},
         {"e", "d", "c", "b", "a", "f"}},
        {"repeats past the switch", {"1", "2", "3", "4", "5", "6", "5", "7", "6", "1"},
         {"1", "2", "3", "4", "5", "6", "7"}},
        {"prefixes and the empty text", {"x", "", "xx", "x", "xxx", "", "xxxx", "xx"}, {"x", "", "xx", "xxx", "xxxx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::DistinctTexts<4> texts;
        for (const std::string& text : c.added) texts.add(text);
        EXPECT_EQ(texts.empty(), c.kept.empty());
        EXPECT_EQ(texts.copies(), c.kept);
    }
}

// Enough texts to grow the index several times, each added twice.
TEST(DistinctTexts, ManyTextsStayInOrder) {
    std::vector<std::string> all;
    for (int i = 0; i < 1000; ++i) all.push_back("t" + std::to_string((i * 7919) % 1000));
    base::DistinctTexts<4> texts;
    for (const std::string& text : all) texts.add(text);
    for (const std::string& text : all) texts.add(text);
    EXPECT_EQ(texts.copies(), all);
}

}  // namespace
