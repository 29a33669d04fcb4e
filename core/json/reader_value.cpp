// Reading whole JSON values into Value.
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

#include "core/json/messages.hpp"
#include "core/json/reader.hpp"

namespace hm::json {
namespace {

// Finds the member of an object under construction (members[first, end))
// that has a given key, so a repeated key replaces the earlier value in place.
// Small objects are searched linearly; from kHashFrom members on a hash table
// of member positions keeps large (possibly hostile) objects linear to read.
class MemberFinder {
public:
    explicit MemberFinder(std::size_t first) noexcept : first_(first) {}

    Value* find(std::vector<Member>& members, std::string_view key) {
        const std::size_t size = members.size() - first_;
        if (size < kHashFrom) {
            for (std::size_t i = first_; i < members.size(); ++i)
                if (members[i].key == key) return &members[i].value;
            return nullptr;
        }
        if (slots_.empty()) rebuild(members);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots_[i];
            if (slot == 0) return nullptr;
            Member& member = members[first_ + slot - 1];
            if (member.key == key) return &member.value;
        }
    }

    // After a member was appended to `members`.
    void added(const std::vector<Member>& members) {
        if (slots_.empty()) return;
        if ((members.size() - first_) * 2 > slots_.size()) rebuild(members);
        else insert(members, members.size() - 1);
    }

private:
    static constexpr std::size_t kHashFrom = 32;

    static std::size_t hash(std::string_view key) noexcept { return std::hash<std::string_view>{}(key); }

    void rebuild(const std::vector<Member>& members) {
        std::size_t capacity = 4 * kHashFrom;
        while (capacity < (members.size() - first_) * 4) capacity *= 2;
        slots_.assign(capacity, 0);
        for (std::size_t i = first_; i < members.size(); ++i) insert(members, i);
    }

    void insert(const std::vector<Member>& members, std::size_t index) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash(members[index].key) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(index - first_ + 1);
    }

    std::size_t first_;
    std::vector<std::uint32_t> slots_;  // position from first_ + 1; 0 is free
};

}  // namespace

Expected<Value> Reader::read_value() {
    const std::size_t items = items_.size();
    const std::size_t members = members_.size();
    auto value = read_any();
    if (!value) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(items), items_.end());
        members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(members), members_.end());
    }
    return value;
}

Expected<Value> Reader::read_any() {
    switch (peek_token()) {
        case '"': {
            auto s = read_string();
            if (!s) return std::unexpected(std::move(s.error()));
            return Value(std::string(*s));
        }
        case '-': case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
            return read_number();
        case '{': return read_object();
        case '[': return read_array();
        case 't':
            ++pos_;
            if (auto r = read_literal("rue"); !r) return std::unexpected(std::move(r.error()));
            return Value(true);
        case 'f':
            ++pos_;
            if (auto r = read_literal("alse"); !r) return std::unexpected(std::move(r.error()));
            return Value(false);
        case 'n':
            ++pos_;
            if (auto r = read_literal("ull"); !r) return std::unexpected(std::move(r.error()));
            return Value();
        case kEnd: return std::unexpected(peek_error(std::string(msg::kEofValue)));
        default: return std::unexpected(peek_error(std::string(msg::kExpectedValue)));
    }
}

Expected<Value> Reader::read_array() {
    if (auto r = open(); !r) return std::unexpected(std::move(r.error()));
    const std::size_t mark = items_.size();
    bool first = true;
    for (;;) {
        auto more = next_element(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto item = read_any();
        if (!item) return item;
        items_.push_back(std::move(*item));
    }
    leave();
    if (auto r = close_array(); !r) return std::unexpected(std::move(r.error()));
    const auto begin = items_.begin() + static_cast<std::ptrdiff_t>(mark);
    Array items(std::make_move_iterator(begin), std::make_move_iterator(items_.end()));
    items_.erase(begin, items_.end());
    return Value(std::move(items));
}

Expected<Value> Reader::read_object() {
    if (auto r = open(); !r) return std::unexpected(std::move(r.error()));
    const std::size_t mark = members_.size();
    MemberFinder finder(mark);
    bool first = true;
    for (;;) {
        auto more = next_key(first);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto key_text = read_string();
        if (!key_text) return std::unexpected(std::move(key_text.error()));
        std::string key(*key_text);  // before the value's strings reuse the buffer
        if (auto r = read_colon(); !r) return std::unexpected(std::move(r.error()));
        auto value = read_any();
        if (!value) return value;
        if (Value* existing = finder.find(members_, key)) {
            *existing = std::move(*value);
        } else {
            members_.push_back(Member{std::move(key), std::move(*value)});
            finder.added(members_);
        }
    }
    leave();
    if (auto r = close_object(); !r) return std::unexpected(std::move(r.error()));
    Object object;
    object.reserve(members_.size() - mark);
    for (std::size_t i = mark; i < members_.size(); ++i)
        object.append_unique(std::move(members_[i].key), std::move(members_[i].value));
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(mark), members_.end());
    return Value(std::move(object));
}

}  // namespace hm::json
