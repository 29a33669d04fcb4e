// Reading whole JSON values into Value. Values are built in their final
// place: strings, elements and members are never moved after being read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/keyed_hash.hpp"
#include "core/json/messages.hpp"
#include "core/json/reader.hpp"

namespace hm::json {
namespace {

// Finds the member of an object under construction that has a given key, so a
// repeated key replaces the earlier value in place. Small objects are
// searched linearly; from kHashFrom members on a hash table of member
// positions, keyed so that no sender can crowd its buckets, keeps large
// (possibly hostile) objects linear to read.
class MemberFinder {
public:
    Value* find(Object& object, std::string_view key) {
        if (object.size() < kHashFrom) {
            for (Member& member : object)
                if (same(member.key, key)) return &member.value;
            return nullptr;
        }
        if (slots_.empty()) rebuild(object);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) return nullptr;
            Member& member = object.begin()[slot - 1];
            if (same(member.key, key)) return &member.value;
        }
    }

    // After a member was appended to `object`.
    void added(const Object& object) {
        if (slots_.empty()) return;
        if (object.size() * 2 > slots_.size()) rebuild(object);
        else insert(object, object.size() - 1);
    }

private:
    static constexpr std::size_t kHashFrom = 32;

    static bool same(std::string_view a, std::string_view b) noexcept {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
    }

    static std::size_t hash(std::string_view key) noexcept { return base::keyed_hash(key); }

    void rebuild(const Object& object) {
        std::size_t capacity = 4 * kHashFrom;
        while (capacity < object.size() * 4) capacity *= 2;
        slots_.assign(capacity, 0);
        for (std::size_t i = 0; i < object.size(); ++i) insert(object, i);
    }

    void insert(const Object& object, std::size_t position) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash(object.members()[position].key) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(position + 1);
    }

    std::vector<std::uint32_t> slots_;  // member position + 1; 0 is free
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
        Value* value = finder.find(object, *key);
        if (value == nullptr) {
            // The key is copied before the value's strings reuse the buffer.
            value = &object.emplace_unique(*key).value;
            finder.added(object);
        }
        if (auto r = read_colon(); !r) return r;
        if (auto r = read_into(*value); !r) return r;
    }
    leave();
    return close_object();
}

}  // namespace hm::json
