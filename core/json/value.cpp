/*
 * Out-of-line members of Object, whose members live in one vector that is searched linearly by
 * key. set goes through find, so a key already present keeps its slot; append_unique is reached
 * only when the key is absent. The two erase functions trade member order against cost. Equality
 * of written JSON compares the text both sources produce.
 */
#include "core/json/value.hpp"

#include <algorithm>

namespace hm::json {

Object::Object(std::initializer_list<Member> members) {
    members_.reserve(members.size());
    // Because this goes through set, a key repeated in the list keeps its first position but ends
    // up with the later value.
    for (const Member& m : members) set(m.key, m.value);
}

Object::Object(const Object& other) = default;
Object::Object(Object&& other) noexcept = default;
Object& Object::operator=(const Object& other) = default;
Object& Object::operator=(Object&& other) noexcept = default;
Object::~Object() = default;

const Value* Object::find(std::string_view key) const noexcept {
    for (const Member& m : members_)
        if (m.key == key) return &m.value;
    return nullptr;
}

Value* Object::find(std::string_view key) noexcept {
    for (Member& m : members_)
        if (m.key == key) return &m.value;
    return nullptr;
}

Value& Object::set(std::string key, Value value) {
    if (Value* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    return append_unique(std::move(key), std::move(value));
}

bool Object::erase(std::string_view key) {
    auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.key == key; });
    if (it == members_.end()) return false;
    // Swap-removal avoids shifting the tail, but the last member moves into the freed slot. It is
    // skipped when the match is already last, so nothing is moved onto itself.
    if (it != members_.end() - 1) *it = std::move(members_.back());
    members_.pop_back();
    return true;
}

bool Object::erase_ordered(std::string_view key) {
    auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.key == key; });
    if (it == members_.end()) return false;
    // vector::erase shifts every later member down one slot, which keeps their order at linear
    // cost.
    members_.erase(it);
    return true;
}

bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

bool operator==(const WrittenJson& a, const WrittenJson& b) {
    // Two handles to the same source are equal without writing any text.
    if (a.source == b.source) return true;
    std::string a_text;
    std::string b_text;
    a.source->write(a_text);
    b.source->write(b_text);
    return a_text == b_text;
}

}  // namespace hm::json
