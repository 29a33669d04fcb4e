// Record readers: a record is declared once, by its name and its fields in
// declaration order, and is then read from text (errors with position) or
// from a Value (errors without).
//
//   template <>
//   struct hm::json::Record<ResourceMatcher> {
//       static constexpr std::string_view name = "ResourceMatcher";
//       static constexpr auto fields = std::tuple{required<&ResourceMatcher::matcher>("matcher")};
//   };
//   auto m = hm::json::from_text<ResourceMatcher>(R"({"matcher":"doc-1"})");
//
// Fields are `required<&T::m>("m")` or `defaulted<&T::m>("m")`; an absent
// defaulted field keeps the member's value in a value-initialised T (its
// default member initialiser) unless a function gives the default:
// `defaulted<&T::id>("id", new_id)`, called only when the field is absent.
// The field's kind follows from the member type (see kinds.hpp) or is named:
// `defaulted<&T::m, KeepNull<Value>>("m")`.
//
// A record reads from an object or from an array of its fields in order.
// Object: unknown keys are read and dropped; a repeated field fails with
// "duplicate field `x`" before its value is read; at the closing brace the
// first absent required field, in declaration order, fails with
// "missing field `x`". Array: elements are the fields in order; an array that
// ends before a required field fails with "invalid length {position of that
// field}, expected struct T with N elements", so the number can exceed the
// element count when defaulted fields come first; a longer array fails on the
// text route with "trailing characters" (or "trailing comma") and on the value
// route with "invalid length {length}, expected fewer elements in array".
// Anything else fails with "invalid type: {found}, expected struct T".
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/json/kinds.hpp"
#include "core/json/messages.hpp"
#include "core/json/reader.hpp"
#include "core/json/value.hpp"

namespace hm::json {

template <class T>
struct Record;

template <class T>
concept RecordType = requires {
    { Record<T>::name } -> std::convertible_to<std::string_view>;
    Record<T>::fields;
};

namespace detail {

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Type = T;
};
template <auto Member>
using MemberType = typename MemberOf<decltype(Member)>::Type;

struct NoDefault {};

template <class T>
inline constexpr bool IsExpected = false;
template <class T>
inline constexpr bool IsExpected<Expected<T>> = true;

}  // namespace detail

template <auto Member, class K, class MakeDefault>
struct Field {
    static constexpr auto member = Member;
    using KindType = K;
    using DefaultMaker = MakeDefault;
    std::string_view name;
    bool required;
    MakeDefault make_default;
};

template <auto Member, class K = Kind<detail::MemberType<Member>>>
constexpr Field<Member, K, detail::NoDefault> required(std::string_view name) {
    return {name, true, {}};
}

template <auto Member, class K = Kind<detail::MemberType<Member>>>
constexpr Field<Member, K, detail::NoDefault> defaulted(std::string_view name) {
    return {name, false, {}};
}

// `make_default` returns the member's type, or Expected of it.
template <auto Member, class K = Kind<detail::MemberType<Member>>, class MakeDefault>
constexpr Field<Member, K, MakeDefault> defaulted(std::string_view name, MakeDefault make_default) {
    return {name, false, make_default};
}

namespace detail {

template <class T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T>
using Indices = std::make_index_sequence<kFieldCount<T>>;

inline constexpr std::size_t kNoField = static_cast<std::size_t>(-1);

// "struct T"
template <class T>
std::string description() {
    return std::string("struct ").append(Record<T>::name);
}

// "struct T with N elements"
template <class T>
std::string array_description() {
    std::string out = description<T>();
    out.append(" with ").append(std::to_string(kFieldCount<T>));
    out.append(kFieldCount<T> == 1 ? " element" : " elements");
    return out;
}

template <class T, std::size_t... I>
std::size_t field_index(std::string_view key, std::index_sequence<I...>) {
    std::size_t index = kNoField;
    // Equality with a name of known length compiles to a few compares.
    const auto is = [&](std::string_view name) {
        return key.size() == name.size() && std::memcmp(key.data(), name.data(), name.size()) == 0;
    };
    (void)((is(std::get<I>(Record<T>::fields).name) ? (index = I, true) : false) || ...);
    return index;
}

template <class T, std::size_t... I>
std::string_view field_name(std::size_t index, std::index_sequence<I...>) {
    std::string_view name;
    (void)((I == index ? (name = std::get<I>(Record<T>::fields).name, true) : false) || ...);
    return name;
}

// Reads field I from the reader (text) or from a Value (value route) into
// the record, in place.
template <class T, std::size_t I, class Source>
Expected<void> read_field(Source& source, T& record) {
    using F = std::remove_cvref_t<decltype(std::get<I>(Record<T>::fields))>;
    if constexpr (std::is_same_v<Source, Reader>) return read_into<typename F::KindType>(source, record.*F::member);
    else return take_into<typename F::KindType>(source, record.*F::member);
}

template <class T, class Source, std::size_t... I>
Expected<void> read_field_at(Source& source, T& record, std::size_t index, std::index_sequence<I...>) {
    Expected<void> result;
    (void)((I == index ? (result = read_field<T, I>(source, record), true) : false) || ...);
    return result;
}

// Field I is absent: its default, or the failure message when it is required
// (`missing` builds that message from the field's position and name).
template <class T, std::size_t I, class Missing>
std::optional<std::string> fill_absent(T& record, const Missing& missing) {
    const auto& field = std::get<I>(Record<T>::fields);
    using F = std::remove_cvref_t<decltype(field)>;
    if (field.required) return missing(I, field.name);
    if constexpr (!std::is_same_v<typename F::DefaultMaker, NoDefault>) {
        auto made = field.make_default();
        if constexpr (IsExpected<decltype(made)>) {
            if (!made) return std::move(made.error().message);
            record.*F::member = std::move(*made);
        } else {
            record.*F::member = std::move(made);
        }
    }
    return std::nullopt;
}

// Object shape: absent fields in declaration order; the first failure wins.
template <class T, std::size_t... I>
std::optional<std::string> fill_absent_members(T& record, std::uint64_t seen, std::index_sequence<I...>) {
    std::optional<std::string> failure;
    const auto missing = [](std::size_t, std::string_view name) { return msg::missing_field(name); };
    (void)(((seen >> I & 1) != 0 || !(failure = fill_absent<T, I>(record, missing))) && ...);
    return failure;
}

// Array shape of `count` elements: fields from `count` on are absent.
template <class T, std::size_t... I>
std::optional<std::string> fill_absent_elements(T& record, std::size_t count, std::index_sequence<I...>) {
    std::optional<std::string> failure;
    const auto missing = [](std::size_t position, std::string_view) {
        return msg::invalid_length(position, array_description<T>());
    };
    (void)((I < count || !(failure = fill_absent<T, I>(record, missing))) && ...);
    return failure;
}

template <class T>
Expected<void> read_object(Reader& reader, T& record) {
    static_assert(kFieldCount<T> <= 64, "a record has at most 64 fields");
    if (auto r = reader.open(); !r) return r;
    std::uint64_t seen = 0;
    bool first = true;
    for (;;) {
        auto more = reader.next_key(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto key = reader.read_string();
        if (!key) return std::unexpected(std::move(key.error()));
        const std::size_t index = field_index<T>(*key, Indices<T>{});
        if (index == kNoField) {
            if (auto r = reader.read_colon(); !r) return r;
            if (auto r = reader.skip_value(); !r) return r;
            continue;
        }
        if ((seen >> index & 1) != 0) {
            // Reported where the reader stands after looking for the end of the object.
            (void)reader.close_object();
            return std::unexpected(reader.error(msg::duplicate_field(field_name<T>(index, Indices<T>{}))));
        }
        seen |= std::uint64_t{1} << index;
        if (auto r = reader.read_colon(); !r) return r;
        if (auto r = read_field_at(reader, record, index, Indices<T>{}); !r) return r;
    }
    reader.leave();
    auto failure = fill_absent_members(record, seen, Indices<T>{});
    auto closed = reader.close_object();
    if (failure) return std::unexpected(reader.error(std::move(*failure)));
    return closed;
}

template <class T>
Expected<void> read_array(Reader& reader, T& record) {
    if (auto r = reader.open(); !r) return r;
    std::size_t count = 0;
    bool first = true;
    std::optional<Error> error;
    const auto element = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
        auto more = reader.next_element(first);
        if (!more) {
            error = std::move(more.error());
            return false;
        }
        if (!*more) return false;
        if (auto r = read_field<T, I>(reader, record); !r) {
            error = std::move(r.error());
            return false;
        }
        ++count;
        return true;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)(element(std::integral_constant<std::size_t, I>{}) && ...);
    }(Indices<T>{});
    if (error) return std::unexpected(std::move(*error));
    reader.leave();
    auto failure = fill_absent_elements(record, count, Indices<T>{});
    auto closed = reader.close_array();
    if (failure) return std::unexpected(reader.error(std::move(*failure)));
    return closed;
}

template <class T>
Expected<void> read_record(Reader& reader, T& record) {
    switch (reader.peek_token()) {
        case '{': return read_object(reader, record);
        case '[': return read_array(reader, record);
        default: return std::unexpected(reader.invalid_type(description<T>()));
    }
}

template <class T>
Expected<void> take_object(Object& object, T& record) {
    std::uint64_t seen = 0;
    for (Member& member : object) {
        const std::size_t index = field_index<T>(member.key, Indices<T>{});
        if (index == kNoField) continue;
        if ((seen >> index & 1) != 0) return std::unexpected(Error{msg::duplicate_field(member.key)});
        seen |= std::uint64_t{1} << index;
        if (auto r = read_field_at(member.value, record, index, Indices<T>{}); !r) return r;
    }
    if (auto failure = fill_absent_members(record, seen, Indices<T>{})) return std::unexpected(Error{std::move(*failure)});
    return {};
}

template <class T>
Expected<void> take_array(Array& items, T& record) {
    const std::size_t count = std::min(items.size(), kFieldCount<T>);
    for (std::size_t i = 0; i < count; ++i) {
        if (auto r = read_field_at(items[i], record, i, Indices<T>{}); !r) return r;
    }
    if (auto failure = fill_absent_elements(record, count, Indices<T>{})) {
        return std::unexpected(Error{std::move(*failure)});
    }
    if (items.size() > kFieldCount<T>) {
        return std::unexpected(Error{msg::invalid_length(items.size(), "fewer elements in array")});
    }
    return {};
}

template <class T>
Expected<void> take_record(Value& value, T& record) {
    if (value.is_object()) return take_object(value.as_object(), record);
    if (value.is_array()) return take_array(value.as_array(), record);
    return std::unexpected(Error{msg::invalid_type(msg::describe(value), description<T>())});
}

}  // namespace detail

// A record is a field kind of its own, so records nest and form lists.
template <RecordType T>
struct Kind<T> : ReturningForms<Kind<T>, T> {
    using ReturningForms<Kind<T>, T>::read;
    using ReturningForms<Kind<T>, T>::take;
    static Expected<void> read(Reader& reader, T& out) { return detail::read_record(reader, out); }
    static Expected<void> take(Value& value, T& out) { return detail::take_record(value, out); }
};

// Reads one T at the reader (any kind: a record, std::vector<Record>, ...).
template <class T>
Expected<T> read(Reader& reader) {
    Expected<T> result(std::in_place);
    if (auto r = detail::read_into<Kind<T>>(reader, *result); !r) return std::unexpected(std::move(r.error()));
    return result;
}

// Text route: the whole text is one T, with only white space around it.
template <class T>
Expected<T> from_text(std::string_view text) {
    Reader reader(text);
    Expected<T> result(std::in_place);
    if (auto r = detail::read_into<Kind<T>>(reader, *result); !r) return std::unexpected(std::move(r.error()));
    if (auto r = reader.finish(); !r) return std::unexpected(std::move(r.error()));
    return result;
}

// Value route: errors carry no position. Strings are moved out of `value`.
template <class T>
Expected<T> from_value(Value value) {
    Expected<T> result(std::in_place);
    if (auto r = detail::take_into<Kind<T>>(value, *result); !r) return std::unexpected(std::move(r.error()));
    return result;
}

}  // namespace hm::json
