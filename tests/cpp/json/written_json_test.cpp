#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/json/value.hpp"
#include "core/json/write.hpp"

namespace hm::json {
namespace {

// A source that counts how often it is asked to write.
class CountingSource final : public JsonSource {
public:
    explicit CountingSource(std::string text) : text_(std::move(text)) {}
    void write(std::string& out) const override {
        ++writes;
        out.append(text_);
    }
    [[nodiscard]] std::size_t size_hint() const override { return text_.size(); }
    mutable int writes = 0;

private:
    std::string text_;
};

Value written(std::string text) { return WrittenJson{std::make_shared<const CountingSource>(std::move(text))}; }

TEST(WrittenJson, WrittenInPlaceByItsSourceEachTime) {
    auto source = std::make_shared<const CountingSource>(R"([{"a":"x\"y"},1])");
    const Value details = Object{{"before", 1}, {"list", WrittenJson{source}}, {"after", Array{}}};
    EXPECT_EQ(to_string(details), R"({"before":1,"list":[{"a":"x\"y"},1],"after":[]})");
    EXPECT_EQ(to_string(details), R"({"before":1,"list":[{"a":"x\"y"},1],"after":[]})");
    EXPECT_EQ(source->writes, 2);
    EXPECT_TRUE(details.as_object().find("list")->is_written());
}

TEST(WrittenJson, EqualWhenTheTextsAre) {
    EXPECT_EQ(written("[1,2]"), written("[1,2]"));
    EXPECT_NE(written("[1,2]"), written("[1,3]"));
    // A written value is never equal to a built one, even of the same text.
    EXPECT_NE(written("[1,2]"), Value(Array{1, 2}));
}

}  // namespace
}  // namespace hm::json
