// Reading whole JSON values into Value. Values are built in their final
// place: strings, elements and members are never moved after being read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/hash_index.hpp"
#include "base/keyed_hash.hpp"
#include "core/json/messages.hpp"
#include "core/json/reader.hpp"

namespace hm::json {
namespace {

// Finds the member of an object under construction that has a given key, so a
// repeated key replaces the earlier value in place. Small objects are
// searched linearly; from kHashFrom members on a hash index of member
// positions, keyed so that no sender can crowd its buckets, keeps large
// (possibly hostile) objects linear to read.
class MemberFinder {
public:
    // The value of the member with `key`; null when there is none, and the
    // caller appends the member at once (a large object has filed it already).
    Value* find_or_file(Object& object, std::string_view key) {
        if (object.size() < kHashFrom) {
            for (Member& member : object)
                if (same(member.key, key)) return &member.value;
            return nullptr;
        }
        if (index_.empty()) index_all(object);
        const auto appended = static_cast<std::uint32_t>(object.size());
        const std::uint32_t earlier = index_.insert(hash(key), appended, [&](std::uint32_t at) {
            return same(object.begin()[at].key, key);
        });
        return earlier == base::HashIndex::kNone ? nullptr : &object.begin()[earlier].value;
    }

private:
    static constexpr std::size_t kHashFrom = 32;

    static bool same(std::string_view a, std::string_view b) noexcept {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }

    static std::uint64_t hash(std::string_view key) noexcept { return base::keyed_hash(key); }

    void index_all(const Object& object) {
        index_.reserve(2 * kHashFrom);
        for (std::uint32_t i = 0; i < object.size(); ++i) index_.insert_new(hash(object.members()[i].key), i);
    }

    base::HashIndex index_;  // member positions, once the object has kHashFrom members
};

}  // namespace

Expected<Value> Reader::read_value() {
    Expected<Value> value(std::in_place);
    if (auto r = read_into(*value); !r) return std::unexpected(std::move(r.error()));
    return value;
}

Expected<void> Reader::read_into(Value& slot) {
    switch (peek_token()) {
        case '"': {
            auto s = read_string();
            if (!s) return std::unexpected(std::move(s.error()));
            slot.emplace<std::string>(*s);
            return {};
        }
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            return read_number(slot);
        case '{': return read_object_into(slot);
        case '[': return read_array_into(slot);
        case 't':
            ++pos_;
            slot.emplace<bool>(true);
            return read_literal("rue");
        case 'f':
            ++pos_;
            slot.emplace<bool>(false);
            return read_literal("alse");
        case 'n':
            ++pos_;
            slot.emplace<std::nullptr_t>();
            return read_literal("ull");
        case kEnd: return fail_peeked(msg::kEofValue);
        default: return fail_peeked(msg::kExpectedValue);
    }
}

Expected<void> Reader::read_array_into(Value& slot) {
    if (auto r = open(); !r) return r;
    Array& items = slot.emplace<Array>();
    items.reserve(4);  // short lists are the rule: one allocation, no moves
    bool first = true;
    for (;;) {
        auto more = next_element(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        // Strings, the most common elements, are built in place; the rest
        // is read into a null element.
        if (peek_token() == '"') {
            auto text = read_string();
            if (!text) return std::unexpected(std::move(text.error()));
            items.emplace_back(*text);
        } else if (auto r = read_into(items.emplace_back()); !r) {
            return r;
        }
    }
    leave();
    return close_array();
}

Expected<void> Reader::read_object_into(Value& slot) {
    if (auto r = open(); !r) return r;
    Object& object = slot.emplace<Object>();
    // Request objects rarely have more than a dozen members: one allocation,
    // and no member is moved while the object grows.
    object.reserve(12);
    MemberFinder finder;
    bool first = true;
    for (;;) {
        auto more = next_key(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto key = read_string();
        if (!key) return std::unexpected(std::move(key.error()));
        Value* value = finder.find_or_file(object, *key);
        if (value == nullptr) {
            // The key is copied before the value's strings reuse the buffer.
            value = &object.emplace_unique(*key).value;
        }
        if (auto r = read_colon(); !r) return r;
        if (auto r = read_into(*value); !r) return r;
    }
    leave();
    return close_object();
}

}  // namespace hm::json
