/*
 * Tests reading records from JSON text and from parsed Values through Record specializations,
 * which list a struct's fields as required or defaulted in declaration order. Text may give a
 * record as an object keyed by field name or as an array that gives fields by position. Errors
 * from from_text end with a line and column, while errors from from_value carry none. show turns a
 * decoded Task into one compact line, so each table row states its whole expected outcome as a
 * string.
 */
#include "core/json/record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json/parse.hpp"
#include "core/json/write.hpp"

namespace hm::json::testing {

// A one-field record. The tests read it from {"matcher":...} and from a one-element array alike.
struct Matcher {
    std::string matcher;
};

// One field of every kind; two required fields with defaulted ones between.
struct Task {
    std::string name;
    bool urgent = false;
    std::vector<std::string> tags;
    std::uint32_t budget = 0;
    std::optional<std::string> note;
    // Holds any JSON value; when the member is absent it keeps a default Value, which show writes
    // as null.
    Value meta;
    // Read through Record<Matcher>, so either an object or a one-element array is accepted here.
    std::optional<Matcher> owner;
    std::vector<Matcher> resources;
    std::optional<Value> origin;  // present whenever given, null included
};

// A leading field with a computed default, and date-times.
struct Stamped {
    std::string id;
    std::string name;
    // Parsed from RFC 3339 text with an offset and kept as a UTC instant, as to_rfc3339_z in the
    // test shows.
    Instant at;
    Instant seen_at;
};

// Counts make_id calls so a test can check that a default is computed only when its field is
// absent; the test resets it to zero so the first computed id is "id-1".
inline int ids_made = 0;
inline std::string make_id() { return "id-" + std::to_string(++ids_made); }

}  // namespace hm::json::testing

// name is the word used in "expected struct Matcher" errors, and the tuple order fixes the array
// positions.
template <>
struct hm::json::Record<hm::json::testing::Matcher> {
    using T = testing::Matcher;
    static constexpr std::string_view name = "Matcher";
    static constexpr auto fields = std::tuple{required<&T::matcher>("matcher")};
};

template <>
struct hm::json::Record<hm::json::testing::Task> {
    using T = testing::Task;
    static constexpr std::string_view name = "Task";
    // Array form follows this order, so the nine entries give "with 9 elements". Defaulted fields
    // may be left out of an object, and in an array they may be cut off only after the last
    // required one (budget, index 3). KeepNull on origin makes an explicit null count as present
    // rather than absent.
    static constexpr auto fields = std::tuple{
        required<&T::name>("name"),         defaulted<&T::urgent>("urgent"),
        defaulted<&T::tags>("tags"),        required<&T::budget>("budget"),
        defaulted<&T::note>("note"),        defaulted<&T::meta>("meta"),
        defaulted<&T::owner>("owner"),      defaulted<&T::resources>("resources"),
        defaulted<&T::origin, KeepNull<Value>>("origin"),
    };
};

template <>
struct hm::json::Record<hm::json::testing::Stamped> {
    using T = testing::Stamped;
    static constexpr std::string_view name = "Stamped";
    // The computed id default comes before the required name, so an array must still give id at
    // index 0 to reach name at index 1. make_id and the lambda run only for fields the input
    // leaves out.
    static constexpr auto fields = std::tuple{
        defaulted<&T::id>("id", testing::make_id),
        required<&T::name>("name"),
        required<&T::at>("at"),
        defaulted<&T::seen_at>("seen_at", [] { return Instant{86400, 0}; }),
    };
};

namespace hm::json::testing {
namespace {

// The record as compact JSON, so a table can state it in one line.
std::string show(const Task& t) {
    // Writes fields in declaration order, with owner and resources as their matcher strings rather
    // than objects. origin is written as "present <json>" or "absent", which is not JSON, so that
    // an explicit null and a missing member read differently.
    std::string out = "{\"name\":";
    write_string(t.name, out);
    out += t.urgent ? ",\"urgent\":true,\"tags\":[" : ",\"urgent\":false,\"tags\":[";
    for (std::size_t i = 0; i < t.tags.size(); ++i) {
        if (i) out += ',';
        write_string(t.tags[i], out);
    }
    out += "],\"budget\":" + std::to_string(t.budget) + ",\"note\":";
    if (t.note) write_string(*t.note, out);
    else out += "null";
    out += ",\"meta\":";
    write(t.meta, out);
    out += ",\"owner\":";
    if (t.owner) write_string(t.owner->matcher, out);
    else out += "null";
    out += ",\"resources\":[";
    for (std::size_t i = 0; i < t.resources.size(); ++i) {
        if (i) out += ',';
        write_string(t.resources[i].matcher, out);
    }
    out += "],\"origin\":";
    out += t.origin ? "present " + to_string(*t.origin) : std::string("absent");
    return out + "}";
}

// Gives one string either way: the shown record, or the error text with its position.
std::string from_text_outcome(std::string_view text) {
    auto task = from_text<Task>(text);
    return task ? show(*task) : task.error().to_string();
}

// Parses first so that from_value gets a Value. A "bad test input" result marks broken table text,
// not a record refusal, and a refusal here has no position.
std::string from_value_outcome(std::string_view text) {
    auto value = parse(text);
    if (!value) return "bad test input: " + value.error().to_string();
    auto task = from_value<Task>(std::move(*value));
    return task ? show(*task) : task.error().to_string();
}

// The outcome when only the required name "n" and budget 7 are given: every defaulted field keeps
// its default and origin is absent.
constexpr const char* kMinimal =
    R"({"name":"n","urgent":false,"tags":[],"budget":7,"note":null,"meta":null,"owner":null,"resources":[],"origin":absent})";

struct Case {
    const char* text;
    const char* expected;
};

// Object members may come in any order. Nested Matchers may take either shape, and the largest u32
// is accepted.
TEST(RecordFromText, Shapes) {
    const Case cases[] = {
        {R"({"name":"n","budget":7})", kMinimal},
        {R"( ["n", false, [], 7] )", kMinimal},
        // Unknown members are read and dropped, whatever they hold.
        {R"({"budget":7,"zz":{"a":[1,{"b":null}]},"name":"n","yy":"\ud800"})", kMinimal},
        {R"({"name":"n","budget":7,"urgent":true,"tags":["a","b"],"note":"x","meta":{"k":[1,2.5]},)"
         R"("owner":["o"],"resources":[{"matcher":"m1","extra":1},["m2"]],"origin":null})",
         R"({"name":"n","urgent":true,"tags":["a","b"],"budget":7,"note":"x","meta":{"k":[1,2.5]},)"
         R"("owner":"o","resources":["m1","m2"],"origin":present null})"},
        {R"(["n",true,["t"],7,null,null,{"matcher":"o"},[],5])",
         R"({"name":"n","urgent":true,"tags":["t"],"budget":7,"note":null,"meta":null,"owner":"o","resources":[],"origin":present 5})"},
        {R"({"name":"n","budget":4294967295})",
         R"({"name":"n","urgent":false,"tags":[],"budget":4294967295,"note":null,"meta":null,"owner":null,"resources":[],"origin":absent})"},
    };
    for (const Case& c : cases) EXPECT_EQ(from_text_outcome(c.text), c.expected) << c.text;
}

// The column is that of the last character read when the error is found, for example column 4
// after "null" and column 0 for empty input. Whole numbers outside u32 are invalid values, while
// 1.0, "1" and null are invalid types; "-0" is reported as a floating point. A duplicate key is
// refused as soon as the key is read, before its value, so a value of the wrong type after it
// never gets reported.
TEST(RecordFromText, Refusals) {
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"7", "invalid type: integer `7`, expected struct Task at line 1 column 1"},
        {"-0", "invalid type: floating point `-0.0`, expected struct Task at line 1 column 2"},
        {"1e20", "invalid type: floating point `1e20`, expected struct Task at line 1 column 4"},
        {"null", "invalid type: null, expected struct Task at line 1 column 4"},
        {R"("a\n\"q\"\u0001\u0000\u007f")",
         R"(invalid type: string "a\n\"q\"\u{1}\0\u{7f}", expected struct Task at line 1 column 28)"},
        // Object shape.
        {"{}", "missing field `name` at line 1 column 2"},
        {R"({"tags":[], "budget":1 })", "missing field `name` at line 1 column 24"},
        {R"({"name":"a"})", "missing field `budget` at line 1 column 12"},
        {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
        {R"({"name":"a","name"  :1})", "duplicate field `name` at line 1 column 20"},
        {R"({"name":null,"budget":1})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"name":"a","budget":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 23"},
        {R"({"name":"a","budget":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 31"},
        {R"({"name":"a","budget":1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 24"},
        {R"({"name":"a","budget":"1"})", R"(invalid type: string "1", expected u32 at line 1 column 24)"},
        {R"({"name":"a","budget":1,"urgent":null})", "invalid type: null, expected a boolean at line 1 column 36"},
        {R"({"name":"a","budget":1,"tags":null})", "invalid type: null, expected a sequence at line 1 column 34"},
        {R"({"name":"a","budget":1,"tags":{}})", "invalid type: map, expected a sequence at line 1 column 30"},
        {R"({"name":"a","budget":1,"tags":[1]})", "invalid type: integer `1`, expected a string at line 1 column 32"},
        {R"({"name":"a","budget":1,"owner":5})", "invalid type: integer `5`, expected struct Matcher at line 1 column 32"},
        {R"({"name":"a","budget":1,"owner":{}})", "missing field `matcher` at line 1 column 33"},
        {R"({"name":"a","budget":1,"owner":[]})",
         "invalid length 0, expected struct Matcher with 1 element at line 1 column 33"},
        {R"({"name":"a","budget":1,"owner":["a","b"]})", "trailing characters at line 1 column 37"},
        // Unknown members must still be well-formed; inside them a comma
        // before a closing bracket reads as a missing value.
        {R"({"name":"a","budget":1,"zz":[1,]})", "expected value at line 1 column 32"},
        {R"({"name":"a","budget":1,"zz":{"a":1,}})", "key must be a string at line 1 column 36"},
        {"{\"name\":\"a\",\"zz\":\"\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 18"},
        {R"({"name":"a","zz":1.})", "invalid number at line 1 column 20"},
        {R"({"name":"a","budget":1} x)", "trailing characters at line 1 column 25"},
        {R"({"name":"a","budget":1)", "EOF while parsing an object at line 1 column 22"},
        // Array shape: the number is the position of the first required field missing.
        {"[]", "invalid length 0, expected struct Task with 9 elements at line 1 column 2"},
        {R"(["n"])", "invalid length 3, expected struct Task with 9 elements at line 1 column 5"},
        {R"(["n",true,["t"]])", "invalid length 3, expected struct Task with 9 elements at line 1 column 16"},
        {R"(["n",true,["t"],7,null,null,null,[],null,1])", "trailing characters at line 1 column 42"},
        {R"(["n",true,["t"],7,null,null,null,[],null,])", "trailing comma at line 1 column 42"},
        {R"(["n",true,["t"],7,null,null,null,[],null)", "EOF while parsing a list at line 1 column 40"},
    };
    for (const Case& c : cases) EXPECT_EQ(from_text_outcome(c.text), c.expected) << c.text;
}

// The refusal column is that of the first bracket over the limit: for arrays it is head.size() +
// 127, and for objects it is 126 five-character {"k": prefixes plus one. The same column appears
// with 100,000 levels, so the read stops there and reads no further.
TEST(RecordFromText, NestingCountsRecordsAndValues) {
    // The record is level 1 and a member's value level 2: 126 more levels fit,
    // whether the member is read ("meta") or only skipped ("zz").
    for (const std::string key : {"meta", "zz"}) {
        const std::string head = R"({"name":"a","budget":1,")" + key + "\":";
        const auto nested = [&](std::size_t levels, std::string_view open, std::string_view close) {
            std::string text = head;
            for (std::size_t i = 0; i < levels; ++i) text += open;
            text += "0";
            for (std::size_t i = 0; i < levels; ++i) text += close;
            return text + "}";
        };
        const std::string refused = "recursion limit exceeded at line 1 column ";
        EXPECT_TRUE(from_text<Task>(nested(126, "[", "]")).has_value()) << key;
        EXPECT_EQ(from_text_outcome(nested(127, "[", "]")), refused + std::to_string(head.size() + 127)) << key;
        EXPECT_EQ(from_text_outcome(nested(100'000, "[", "]")), refused + std::to_string(head.size() + 127)) << key;
        EXPECT_TRUE(from_text<Task>(nested(126, R"({"k":)", "}")).has_value()) << key;
        EXPECT_EQ(from_text_outcome(nested(127, R"({"k":)", "}")), refused + std::to_string(head.size() + 5 * 126 + 1))
            << key;
    }
}

// Without text positions, an extra array element gives "invalid length 10, expected fewer elements
// in array" instead of "trailing characters". The third case shows that KeepNull behaves here just
// as it does on the text route.
TEST(RecordFromValue, ShapesAndRefusalsWithoutPosition) {
    const Case cases[] = {
        {R"({"name":"n","budget":7,"zz":[1]})", kMinimal},
        {R"(["n",false,[],7])", kMinimal},
        {R"({"name":"n","budget":7,"origin":null,"note":null})",
         R"({"name":"n","urgent":false,"tags":[],"budget":7,"note":null,"meta":null,"owner":null,"resources":[],"origin":present null})"},
        {"7", "invalid type: integer `7`, expected struct Task"},
        {"-3", "invalid type: integer `-3`, expected struct Task"},
        {"1e20", "invalid type: floating point `1e20`, expected struct Task"},
        {R"("x")", R"(invalid type: string "x", expected struct Task)"},
        {"[]", "invalid length 0, expected struct Task with 9 elements"},
        {R"(["n"])", "invalid length 3, expected struct Task with 9 elements"},
        {R"(["n",true,["t"],7,null,null,null,[],null,1])", "invalid length 10, expected fewer elements in array"},
        {R"(["n",true,["t"],7,null,null,null,[1],null,1])", "invalid type: integer `1`, expected struct Matcher"},
        {R"({"budget":1})", "missing field `name`"},
        {R"({"name":"a","budget":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"name":"a","budget":2.5})", "invalid type: floating point `2.5`, expected u32"},
        {R"({"name":null,"budget":1})", "invalid type: null, expected a string"},
        {R"({"name":"a","budget":1,"owner":[]})", "invalid length 0, expected struct Matcher with 1 element"},
        {R"({"name":"a","budget":1,"tags":[true]})", "invalid type: boolean `true`, expected a string"},
    };
    for (const Case& c : cases) EXPECT_EQ(from_value_outcome(c.text), c.expected) << c.text;
}

TEST(Record, ComputedDefaultsAndDateTimes) {
    // Runs every check through both routes; at is the position suffix, which only from_text errors
    // carry.
    for (const bool text_route : {true, false}) {
        const auto read = [&](std::string_view text) -> Expected<Stamped> {
            if (text_route) return from_text<Stamped>(text);
            // Dereferences the parse result unchecked, which relies on every input in this test
            // being valid JSON.
            return from_value<Stamped>(*parse(text));
        };
        const std::string at = text_route ? " at line 1 column " : "";

        // Reset here so that each route's first computed id is "id-1".
        ids_made = 0;
        // A space in place of "T" and a +02:00 offset are both accepted, and the instant is stored
        // two hours earlier in UTC.
        auto s = read(R"({"name":"n","at":"2024-05-01 12:00:00+02:00"})");
        ASSERT_TRUE(s.has_value()) << s.error().to_string();
        EXPECT_EQ(s->id, "id-1");
        EXPECT_EQ(to_rfc3339_z(s->at), "2024-05-01T10:00:00Z");
        EXPECT_EQ(s->seen_at, (Instant{86400, 0}));
        // A given field does not call its default.
        s = read(R"(["given","n","2024-05-01T10:00:00Z"])");
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->id, "given");
        // Still 1 after the second read, because the given id kept make_id from running.
        EXPECT_EQ(ids_made, 1);

        // A defaulted field before the first required one: the empty array
        // names position 1, though it has no element at all.
        EXPECT_EQ(read("[]").error().to_string(),
                  "invalid length 1, expected struct Stamped with 4 elements" + (text_route ? at + "2" : ""));
        EXPECT_EQ(read(R"({"name":"n","at":5})").error().to_string(),
                  "invalid type: integer `5`, expected an RFC 3339 formatted date and time string" +
                      (text_route ? at + "18" : ""));
        // A month of 13 is well-formed text but out of range, so it gets a range error rather than
        // a type error.
        EXPECT_EQ(read(R"({"name":"n","at":"2024-13-01T00:00:00Z"})").error().to_string(),
                  "input is out of range" + (text_route ? at + "39" : ""));
    }
}

struct Keyed {
    std::string id;
};

// Has no Record; its JSON form comes from the Kind<Level> specialization below.
enum class Level { low, high };

struct Leveled {
    Level level = Level::low;
    std::vector<Level> history;
    std::optional<Level> next;
};

}  // namespace
}  // namespace hm::json::testing

// A kind that returns its value rather than filling one in place.
template <>
struct hm::json::Kind<hm::json::testing::Level> {
    using Level = testing::Level;
    // Looks at the next token without consuming it, so a non-string gets invalid_type naming "a
    // level". A failed read_string passes its own error on, and an unknown name is reported at the
    // reader's position after the string (column 14 in the test).
    static Expected<Level> read(Reader& reader) {
        if (reader.peek_token() != '"') return std::unexpected(reader.invalid_type("a level"));
        auto name = reader.read_string();
        if (!name) return std::unexpected(std::move(name.error()));
        if (*name == "low" || *name == "high") return *name == "low" ? Level::low : Level::high;
        return std::unexpected(reader.error("unknown level"));
    }
    // The from_value route: a non-string or an unknown name gives a positionless Error.
    static Expected<Level> take(Value& value) {
        if (value.is_string() && value.as_string() == "high") return Level::high;
        if (value.is_string() && value.as_string() == "low") return Level::low;
        return std::unexpected(Error{"unknown level"});
    }
};

// history and next are a vector and an optional of Level, so the test shows Kind<Level> composing
// inside standard containers.
template <>
struct hm::json::Record<hm::json::testing::Leveled> {
    using T = testing::Leveled;
    static constexpr std::string_view name = "Leveled";
    static constexpr auto fields = std::tuple{
        required<&T::level>("level"), defaulted<&T::history>("history"), defaulted<&T::next>("next")};
};

// The default factory returns Expected, so a failure while computing a default becomes the error
// of the whole read.
template <>
struct hm::json::Record<hm::json::testing::Keyed> {
    static constexpr std::string_view name = "Keyed";
    static constexpr auto fields = std::tuple{defaulted<&testing::Keyed::id>(
        "id", []() -> Expected<std::string> { return std::unexpected(Error{"no random source"}); })};
};

namespace hm::json::testing {
namespace {

// On the text route the error takes the position where the object closed (column 2). When id is
// given, the failing factory is never called.
TEST(Record, FailingDefaultEndsTheRead) {
    EXPECT_EQ(from_text<Keyed>("{}").error().to_string(), "no random source at line 1 column 2");
    EXPECT_EQ(from_value<Keyed>(Value(Array{})).error().to_string(), "no random source");
    EXPECT_EQ(from_text<Keyed>(R"({"id":"x"})")->id, "x");
}

TEST(Record, KindsThatReturnTheirValueComposeToo) {
    const char* text = R"({"level":"high","history":["low","high"],"next":"low"})";
    // Unary + turns each captureless lambda into a function pointer, so both have one type and fit
    // one initializer list.
    for (auto read : {+[](const char* t) { return from_text<Leveled>(t); },
                      +[](const char* t) { return from_value<Leveled>(*parse(t)); }}) {
        auto leveled = read(text);
        ASSERT_TRUE(leveled.has_value());
        EXPECT_EQ(leveled->level, Level::high);
        EXPECT_EQ(leveled->history, (std::vector<Level>{Level::low, Level::high}));
        EXPECT_EQ(leveled->next, Level::low);
    }
    EXPECT_EQ(from_text<Leveled>(R"({"level":"mid"})").error().to_string(), "unknown level at line 1 column 14");
    EXPECT_EQ(from_text<Leveled>(R"({"level":1})").error().to_string(),
              "invalid type: integer `1`, expected a level at line 1 column 10");
    // Built-in kinds offer the returning form as well.
    Reader reader(R"("x")");
    // Calls the returning form of a built-in kind directly on a Reader, outside any record.
    EXPECT_EQ(Kind<std::string>::read(reader).value(), "x");
}

TEST(Record, ListOfRecordsFromText) {
    auto list = from_text<std::vector<Matcher>>(R"([{"matcher":"doc-1"},["doc-2"]])");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].matcher, "doc-1");
    EXPECT_EQ((*list)[1].matcher, "doc-2");
    // An object where the list is expected is refused at column 0, before anything is consumed.
    EXPECT_EQ(from_text<std::vector<Matcher>>(R"({"matcher":"x"})").error().to_string(),
              "invalid type: map, expected a sequence at line 1 column 0");
    // Records inside a list keep duplicate-key checking, reported at the second key's position.
    EXPECT_EQ(from_text<std::vector<Matcher>>(R"([{"matcher":"x","matcher":"y"}])").error().to_string(),
              "duplicate field `matcher` at line 1 column 25");
}

}  // namespace
}  // namespace hm::json::testing
