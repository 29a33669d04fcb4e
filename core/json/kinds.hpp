// Field kinds: how a record field of a given C++ type is read, from text
// through a Reader (errors carry their position) and from a Value (errors
// carry none).
//
// Kind<T> is specialised per field type. A record type may add its own:
//   template <> struct hm::json::Kind<RiskLevel> {
//       static Expected<RiskLevel> read(Reader& reader);  // at the value; errors positioned
//       static Expected<RiskLevel> take(Value& value);    // may move out of `value`
//   };
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/datetime.hpp"
#include "core/json/messages.hpp"
#include "core/json/reader.hpp"
#include "core/json/value.hpp"

namespace hm::json {

template <class T>
struct Kind;

// A string: "a string".
template <>
struct Kind<std::string> {
    static Expected<std::string> read(Reader& reader);
    static Expected<std::string> take(Value& value);
};

// true or false: "a boolean".
template <>
struct Kind<bool> {
    static Expected<bool> read(Reader& reader);
    static Expected<bool> take(Value& value);
};

// An integer from 0 to 4294967295: "u32". Other integers are refused as
// "invalid value", fractions and exponents as "invalid type".
template <>
struct Kind<std::uint32_t> {
    static Expected<std::uint32_t> read(Reader& reader);
    static Expected<std::uint32_t> take(Value& value);
};

// Any JSON, null included, kept as given.
template <>
struct Kind<Value> {
    static Expected<Value> read(Reader& reader) { return reader.read_value(); }
    static Expected<Value> take(Value& value) { return std::move(value); }
};

// A date-time string, converted to UTC: "an RFC 3339 formatted date and time
// string"; a string that is no date-time fails with the date-time parser's message.
template <>
struct Kind<Instant> {
    static Expected<Instant> read(Reader& reader);
    static Expected<Instant> take(Value& value);
};

// An array of T: "a sequence".
template <class T>
struct Kind<std::vector<T>> {
    static Expected<std::vector<T>> read(Reader& reader) {
        if (reader.peek_token() != '[') return std::unexpected(reader.invalid_type("a sequence"));
        if (auto r = reader.open(); !r) return std::unexpected(std::move(r.error()));
        std::vector<T> items;
        bool first = true;
        for (;;) {
            auto more = reader.next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            auto item = Kind<T>::read(reader);
            if (!item) return std::unexpected(std::move(item.error()));
            items.push_back(std::move(*item));
        }
        reader.leave();
        if (auto r = reader.close_array(); !r) return std::unexpected(std::move(r.error()));
        return items;
    }

    static Expected<std::vector<T>> take(Value& value) {
        if (!value.is_array()) return std::unexpected(Error{msg::invalid_type(msg::describe(value), "a sequence")});
        std::vector<T> items;
        items.reserve(value.as_array().size());
        for (Value& element : value.as_array()) {
            auto item = Kind<T>::take(element);
            if (!item) return std::unexpected(std::move(item.error()));
            items.push_back(std::move(*item));
        }
        return items;
    }
};

// Null means absent; anything else is read as T.
template <class T>
struct Kind<std::optional<T>> {
    static Expected<std::optional<T>> read(Reader& reader) {
        if (reader.peek_token() == 'n') {
            reader.advance();
            if (auto r = reader.read_literal("ull"); !r) return std::unexpected(std::move(r.error()));
            return std::nullopt;
        }
        auto item = Kind<T>::read(reader);
        if (!item) return std::unexpected(std::move(item.error()));
        return std::optional<T>(std::move(*item));
    }

    static Expected<std::optional<T>> take(Value& value) {
        if (value.is_null()) return std::nullopt;
        auto item = Kind<T>::take(value);
        if (!item) return std::unexpected(std::move(item.error()));
        return std::optional<T>(std::move(*item));
    }
};

// For a std::optional<T> field whose given null is not absence: a member
// that is there, null included, is read as T and makes the field present.
template <class T>
struct KeepNull {
    static Expected<std::optional<T>> read(Reader& reader) {
        auto item = Kind<T>::read(reader);
        if (!item) return std::unexpected(std::move(item.error()));
        return std::optional<T>(std::move(*item));
    }

    static Expected<std::optional<T>> take(Value& value) {
        auto item = Kind<T>::take(value);
        if (!item) return std::unexpected(std::move(item.error()));
        return std::optional<T>(std::move(*item));
    }
};

}  // namespace hm::json
