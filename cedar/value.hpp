// Cedar runtime values. Copies are cheap: strings, entity references, sets,
// records and extension values are shared immutable data.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cedar/entity_uid.hpp"
#include "cedar/extension_value.hpp"
#include "cedar/set_index.hpp"

namespace cedar {

class Value;

// A set of distinct values (Cedar equality), in first-insertion order. Sets
// above a small size carry a hash index, so membership, containsAll,
// containsAny and equality take expected linear time in what is looked up.
class Set {
public:
    Set();
    // Drops duplicates.
    [[nodiscard]] static Set from(std::vector<Value> elements);

    [[nodiscard]] std::size_t size() const noexcept;
    [[nodiscard]] bool empty() const noexcept;
    [[nodiscard]] bool contains(const Value& v) const;
    [[nodiscard]] const std::vector<Value>& elements() const noexcept;
    [[nodiscard]] const Value* begin() const noexcept;
    [[nodiscard]] const Value* end() const noexcept;
    // Independent of element order; computed once, on first use.
    [[nodiscard]] std::uint64_t hash() const noexcept;

    friend bool operator==(const Set& a, const Set& b);

private:
    struct Body;
    std::shared_ptr<const Body> body_;
};

struct Field;

// A record: attributes sorted by name, looked up by binary search.
class Record {
public:
    Record();
    // Keys must be distinct; a later duplicate replaces the earlier value.
    [[nodiscard]] static Record from(std::vector<Field> fields);

    [[nodiscard]] const Value* find(std::string_view key) const noexcept;
    [[nodiscard]] bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
    [[nodiscard]] std::size_t size() const noexcept;
    [[nodiscard]] bool empty() const noexcept;
    [[nodiscard]] const std::vector<Field>& fields() const noexcept { return *fields_; }
    [[nodiscard]] const Field* begin() const noexcept;
    [[nodiscard]] const Field* end() const noexcept;

    friend bool operator==(const Record& a, const Record& b);

private:
    std::shared_ptr<const std::vector<Field>> fields_;
};

using ExtensionPtr = std::shared_ptr<const ExtensionValue>;

enum class Kind : std::uint8_t { Bool, Long, String, Entity, Set, Record, Extension };

class Value {
public:
    Value() noexcept : data_(false) {}
    Value(bool b) noexcept : data_(b) {}
    Value(std::int64_t n) noexcept : data_(n) {}
    Value(int n) noexcept : data_(static_cast<std::int64_t>(n)) {}
    Value(std::string s) : data_(std::make_shared<const std::string>(std::move(s))) {}
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(const char* s) : Value(std::string(s)) {}
    Value(std::shared_ptr<const std::string> s) noexcept : data_(std::move(s)) {}
    Value(EntityUid uid) : data_(std::make_shared<const EntityUid>(std::move(uid))) {}
    Value(std::shared_ptr<const EntityUid> uid) noexcept : data_(std::move(uid)) {}
    Value(Set s) noexcept : data_(std::move(s)) {}
    Value(Record r) noexcept : data_(std::move(r)) {}
    Value(ExtensionPtr e) noexcept : data_(std::move(e)) {}

    [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(data_.index()); }
    [[nodiscard]] bool is_bool() const noexcept { return kind() == Kind::Bool; }
    [[nodiscard]] bool is_long() const noexcept { return kind() == Kind::Long; }
    [[nodiscard]] bool is_string() const noexcept { return kind() == Kind::String; }
    [[nodiscard]] bool is_entity() const noexcept { return kind() == Kind::Entity; }
    [[nodiscard]] bool is_set() const noexcept { return kind() == Kind::Set; }
    [[nodiscard]] bool is_record() const noexcept { return kind() == Kind::Record; }
    [[nodiscard]] bool is_extension() const noexcept { return kind() == Kind::Extension; }

    // Accessors; the caller checks the kind first.
    [[nodiscard]] bool as_bool() const { return std::get<bool>(data_); }
    [[nodiscard]] std::int64_t as_long() const { return std::get<std::int64_t>(data_); }
    [[nodiscard]] const std::string& as_string() const { return *std::get<StringPtr>(data_); }
    [[nodiscard]] const EntityUid& as_entity() const { return *std::get<EntityPtr>(data_); }
    [[nodiscard]] const Set& as_set() const { return std::get<Set>(data_); }
    [[nodiscard]] const Record& as_record() const { return std::get<Record>(data_); }
    [[nodiscard]] const ExtensionValue& as_extension() const { return *std::get<ExtensionPtr>(data_); }
    [[nodiscard]] const ExtensionPtr& extension_ptr() const { return std::get<ExtensionPtr>(data_); }

    // "bool", "long", "string", "entity", "set", "record" or the extension type.
    [[nodiscard]] std::string_view type_name() const noexcept;
    // The value as Cedar source text.
    [[nodiscard]] std::string to_cedar() const;

    // Cedar equality: values of different kinds are unequal, never an error.
    friend bool operator==(const Value& a, const Value& b);

private:
    using StringPtr = std::shared_ptr<const std::string>;
    using EntityPtr = std::shared_ptr<const EntityUid>;
    std::variant<bool, std::int64_t, StringPtr, EntityPtr, Set, Record, ExtensionPtr> data_;
};

// Consistent with Cedar equality: equal values hash alike. Every kind hashes
// its content (extension values their canonical content); sets and records
// sum strongly mixed member hashes, so member order does not matter and no
// simple relation between members makes two different sets collide.
[[nodiscard]] std::uint64_t hash_value(const Value& v) noexcept;

// The order of a record's attribute names: std::string's byte-wise order,
// written out because names mostly differ in their first bytes, where this
// stops without a call into the library.
[[nodiscard]] inline bool name_before(std::string_view a, std::string_view b) noexcept {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < common; ++i)
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    return a.size() < b.size();
}

// One attribute of a record.
struct Field {
    std::string name;
    Value value;
    friend bool operator==(const Field&, const Field&) = default;
};

// Shared and immutable once built, except for the hash cache, which any
// thread may fill in with the one value it can have.
struct Set::Body {
    std::vector<Value> elements;
    std::optional<SetIndex> index;  // above a small size
    mutable std::atomic<std::uint64_t> hash{0};  // 0 until computed
};

inline const std::vector<Value>& Set::elements() const noexcept { return body_->elements; }
inline std::size_t Set::size() const noexcept { return body_->elements.size(); }
inline bool Set::empty() const noexcept { return body_->elements.empty(); }
inline const Value* Set::begin() const noexcept { return body_->elements.data(); }
inline const Value* Set::end() const noexcept { return body_->elements.data() + body_->elements.size(); }

inline std::size_t Record::size() const noexcept { return fields_->size(); }
inline bool Record::empty() const noexcept { return fields_->empty(); }
inline const Field* Record::begin() const noexcept { return fields_->data(); }
inline const Field* Record::end() const noexcept { return fields_->data() + fields_->size(); }

}  // namespace cedar
