// Records keep their fields in std::string's byte-wise order of names, with
// the last of equal names winning, however they are built and at every size
// (small records take a different path from large ones).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cedar/json/value.hpp"
#include "cedar/value.hpp"

namespace {

using Model = std::map<std::string, std::int64_t>;

// Names in a scrambled order: shared prefixes, different lengths, bytes
// above 0x7f, the empty name and repeats.
std::vector<std::string> scrambled_names(std::size_t count) {
    static const char* const stems[] = {"a", "ab", "abc", "b", "ba", "\xc3\xa9t\xc3\xa9", "z", "intent_", "Z", ""};
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back(stems[i % 10] + std::to_string((i * 37) % (count + 1)));
    // Every third name once more, further on.
    for (std::size_t i = 0; i < count; i += 3) names.push_back(names[i]);
    names.push_back("");
    return names;
}

void expect_matches(const cedar::Record& record, const Model& model) {
    ASSERT_EQ(record.size(), model.size());
    auto expected = model.begin();
    for (const cedar::Field& field : record) {
        EXPECT_EQ(field.name, expected->first);
        EXPECT_EQ(field.value, cedar::Value(expected->second)) << field.name;
        ++expected;
    }
    for (const auto& [name, value] : model) {
        ASSERT_NE(record.find(name), nullptr) << name;
        EXPECT_EQ(*record.find(name), cedar::Value(value));
    }
    EXPECT_EQ(record.find("absent"), nullptr);
}

constexpr std::size_t kSizes[] = {0, 1, 2, 5, 16, 31, 32, 33, 100};

TEST(CedarRecordOrder, FromFieldsSortsAndKeepsTheLastOfEqualNames) {
    for (std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        std::vector<cedar::Field> fields;
        Model model;
        const auto names = scrambled_names(size);
        for (std::size_t i = 0; i < names.size(); ++i) {
            fields.push_back({names[i], cedar::Value(static_cast<std::int64_t>(i))});
            model[names[i]] = static_cast<std::int64_t>(i);
        }
        expect_matches(cedar::Record::from(fields), model);
        // Already in order: taken as given.
        std::vector<cedar::Field> sorted;
        for (const auto& [name, value] : model) sorted.push_back({name, cedar::Value(value)});
        expect_matches(cedar::Record::from(sorted), model);
    }
}

TEST(CedarRecordOrder, ContextObjectsSortAndKeepTheLastOfEqualKeys) {
    for (std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        hm::json::Object inner;
        Model model;
        const auto names = scrambled_names(size);
        for (std::size_t i = 0; i < names.size(); ++i) {
            inner.append_unique(names[i], static_cast<long long>(i));
            model[names[i]] = static_cast<std::int64_t>(i);
        }
        hm::json::Object outer = inner;
        outer.append_unique("nested", inner);
        auto context = cedar::context_from_json(outer);
        ASSERT_TRUE(context.has_value()) << context.error();
        ASSERT_TRUE(context->contains("nested"));
        expect_matches(context->find("nested")->as_record(), model);
    }
}

TEST(CedarRecordOrder, TheFirstFailingMemberInTheObjectIsReported) {
    for (std::size_t size : kSizes) {
        if (size < 2) continue;
        SCOPED_TRACE(size);
        hm::json::Object context;
        const auto names = scrambled_names(size);
        // Names that sort last and first, failing in that order.
        context.append_unique("zz_first_bad", nullptr);
        for (std::size_t i = 0; i < names.size(); ++i)
            context.append_unique(names[i] + "_ok", static_cast<long long>(i));
        context.append_unique("!second_bad", 0.5);
        auto converted = cedar::context_from_json(context);
        ASSERT_FALSE(converted.has_value());
        EXPECT_NE(converted.error().find("`zz_first_bad`"), std::string::npos) << converted.error();
    }
}

}  // namespace
