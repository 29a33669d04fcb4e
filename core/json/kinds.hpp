// Field kinds: how a record field of a given C++ type is read, from text
// through a Reader (errors carry their position) and from a Value (errors
// carry none).
//
// Kind<T> is specialised per field type; a record type may add its own. A
// kind reads in either of two forms, and the framework takes what it finds:
//   template <> struct hm::json::Kind<RiskLevel> {
//       static Expected<RiskLevel> read(Reader& reader);  // at the value; errors positioned
//       static Expected<RiskLevel> take(Value& value);    // value route; may move out of `value`
//   };
// or `static Expected<void> read(Reader&, T& out)` / `take(Value&, T& out)`,
// which fill a value-initialised `out` in place; the kinds here have both, and
// records are read in place with no copy of what they hold.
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

namespace detail {

// Kind K's value into `out`, in whichever form K reads.
template <class K, class T>
Expected<void> read_into(Reader& reader, T& out) {
    if constexpr (requires { K::read(reader, out); }) {
        return K::read(reader, out);
    } else {
        auto value = K::read(reader);
        if (!value) return std::unexpected(std::move(value.error()));
        out = std::move(*value);
        return {};
    }
}

template <class K, class T>
Expected<void> take_into(Value& value, T& out) {
    if constexpr (requires { K::take(value, out); }) {
        return K::take(value, out);
    } else {
        auto taken = K::take(value);
        if (!taken) return std::unexpected(std::move(taken.error()));
        out = std::move(*taken);
        return {};
    }
}

// The returning form of a kind that reads in place.
template <class K, class T>
Expected<T> read_returning(Reader& reader) {
    Expected<T> result(std::in_place);
    if (auto r = K::read(reader, *result); !r) return std::unexpected(std::move(r.error()));
    return result;
}

template <class K, class T>
Expected<T> take_returning(Value& value) {
    Expected<T> result(std::in_place);
    if (auto r = K::take(value, *result); !r) return std::unexpected(std::move(r.error()));
    return result;
}

}  // namespace detail

// Gives a kind that reads in place the returning form too.
template <class K, class T>
struct ReturningForms {
    static Expected<T> read(Reader& reader) { return detail::read_returning<K, T>(reader); }
    static Expected<T> take(Value& value) { return detail::take_returning<K, T>(value); }
};

// A string: "a string".
template <>
struct Kind<std::string> : ReturningForms<Kind<std::string>, std::string> {
    using ReturningForms::read;
    using ReturningForms::take;
    static Expected<void> read(Reader& reader, std::string& out) {
        if (reader.peek_token() != '"') return std::unexpected(reader.invalid_type("a string"));
        auto text = reader.read_string();
        if (!text) return std::unexpected(std::move(text.error()));
        out.assign(*text);
        return {};
    }
    static Expected<void> take(Value& value, std::string& out);
};

// true or false: "a boolean".
template <>
struct Kind<bool> : ReturningForms<Kind<bool>, bool> {
    using ReturningForms::read;
    using ReturningForms::take;
    static Expected<void> read(Reader& reader, bool& out);
    static Expected<void> take(Value& value, bool& out);
};

// An integer from 0 to 4294967295: "u32". Other integers are refused as
// "invalid value", fractions and exponents as "invalid type".
template <>
struct Kind<std::uint32_t> : ReturningForms<Kind<std::uint32_t>, std::uint32_t> {
    using ReturningForms::read;
    using ReturningForms::take;
    static Expected<void> read(Reader& reader, std::uint32_t& out);
    static Expected<void> take(Value& value, std::uint32_t& out);
};

// Any JSON, null included, kept as given.
template <>
struct Kind<Value> : ReturningForms<Kind<Value>, Value> {
    using ReturningForms::read;
    using ReturningForms::take;
    static Expected<void> read(Reader& reader, Value& out) { return reader.read_value(out); }
    static Expected<void> take(Value& value, Value& out) {
        out = std::move(value);
        return {};
    }
};

// A date-time string, converted to UTC: "an RFC 3339 formatted date and time
// string"; a string that is no date-time fails with the date-time parser's message.
template <>
struct Kind<Instant> : ReturningForms<Kind<Instant>, Instant> {
    using ReturningForms::read;
    using ReturningForms::take;
    static Expected<void> read(Reader& reader, Instant& out);
    static Expected<void> take(Value& value, Instant& out);
};

// An array of T: "a sequence".
template <class T>
struct Kind<std::vector<T>> : ReturningForms<Kind<std::vector<T>>, std::vector<T>> {
    using ReturningForms<Kind<std::vector<T>>, std::vector<T>>::read;
    using ReturningForms<Kind<std::vector<T>>, std::vector<T>>::take;
    static Expected<void> read(Reader& reader, std::vector<T>& out) {
        if (reader.peek_token() != '[') return std::unexpected(reader.invalid_type("a sequence"));
        if (auto r = reader.open(); !r) return r;
        bool first = true;
        for (;;) {
            auto more = reader.next_element(first);
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            if (auto r = detail::read_into<Kind<T>>(reader, out.emplace_back()); !r) return r;
        }
        reader.leave();
        return reader.close_array();
    }

    static Expected<void> take(Value& value, std::vector<T>& out) {
        if (!value.is_array()) return std::unexpected(Error{msg::invalid_type(msg::describe(value), "a sequence")});
        out.reserve(value.as_array().size());
        for (Value& element : value.as_array()) {
            if (auto r = detail::take_into<Kind<T>>(element, out.emplace_back()); !r) return r;
        }
        return {};
    }
};

// Null means absent; anything else is read as T.
template <class T>
struct Kind<std::optional<T>> : ReturningForms<Kind<std::optional<T>>, std::optional<T>> {
    using ReturningForms<Kind<std::optional<T>>, std::optional<T>>::read;
    using ReturningForms<Kind<std::optional<T>>, std::optional<T>>::take;
    static Expected<void> read(Reader& reader, std::optional<T>& out) {
        if (reader.peek_token() != 'n') return detail::read_into<Kind<T>>(reader, out.emplace());
        reader.advance();
        return reader.read_literal("ull");
    }

    static Expected<void> take(Value& value, std::optional<T>& out) {
        if (value.is_null()) return {};
        return detail::take_into<Kind<T>>(value, out.emplace());
    }
};

// For a std::optional<T> field whose given null is not absence: a member
// that is there, null included, is read as T and makes the field present.
template <class T>
struct KeepNull : ReturningForms<KeepNull<T>, std::optional<T>> {
    using ReturningForms<KeepNull<T>, std::optional<T>>::read;
    using ReturningForms<KeepNull<T>, std::optional<T>>::take;
    static Expected<void> read(Reader& reader, std::optional<T>& out) {
        return detail::read_into<Kind<T>>(reader, out.emplace());
    }
    static Expected<void> take(Value& value, std::optional<T>& out) {
        return detail::take_into<Kind<T>>(value, out.emplace());
    }
};

}  // namespace hm::json
