// An insertion-ordered JSON value.
//
// Numbers keep the kind they were read as: an integer without fraction or
// exponent that fits is an unsigned 64-bit number, a negative one that fits a
// signed 64-bit number, everything else a double. Objects are vectors of
// members in insertion order: setting an existing key keeps its place,
// erasing a key moves the last member into the freed slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace hm::json {

class Value;
struct Member;

// JSON that its owner writes straight into the output when the value is
// written: for the large parts of an answer, which cost less written once
// into the final buffer than built as values first. Only ever written, never
// read or looked into.
class JsonSource {
public:
    virtual ~JsonSource() = default;
    // Appends the compact JSON text.
    virtual void write(std::string& out) const = 0;
    // About how many bytes write() appends, to reserve the output.
    [[nodiscard]] virtual std::size_t size_hint() const = 0;
};

struct WrittenJson {
    std::shared_ptr<const JsonSource> source;
    // Equal when they write the same text.
    friend bool operator==(const WrittenJson& a, const WrittenJson& b);
};

using Array = std::vector<Value>;

class Object {
public:
    Object() = default;
    // Out of line, where Member is complete (clang instantiates eagerly).
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();
    Object(std::initializer_list<Member> members);

    [[nodiscard]] std::size_t size() const noexcept;
    [[nodiscard]] bool empty() const noexcept;

    // Null when the key is absent.
    [[nodiscard]] const Value* find(std::string_view key) const noexcept;
    [[nodiscard]] Value* find(std::string_view key) noexcept;
    [[nodiscard]] bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }

    // Replaces the value of an existing key in place, or appends a new member.
    Value& set(std::string key, Value value);
    // Removes the key, moving the last member into its slot. Returns false when absent.
    bool erase(std::string_view key);
    // Removes the key keeping the order of the others. Returns false when absent.
    bool erase_ordered(std::string_view key);
    void reserve(std::size_t n);
    // Appends without looking for an existing key; the caller guarantees uniqueness.
    Value& append_unique(std::string key, Value value);
    // Appends a member with a null value, likewise without looking, so that
    // a reader can build the value in place.
    Member& emplace_unique(std::string_view key);

    [[nodiscard]] auto begin() const noexcept { return members_.begin(); }
    [[nodiscard]] auto end() const noexcept { return members_.end(); }
    [[nodiscard]] auto begin() noexcept { return members_.begin(); }
    [[nodiscard]] auto end() noexcept { return members_.end(); }
    [[nodiscard]] const std::vector<Member>& members() const noexcept { return members_; }

    friend bool operator==(const Object&, const Object&);

private:
    std::vector<Member> members_;
};

class Value {
public:
    using Storage = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double,
                                 std::string, Array, Object, WrittenJson>;

    Value() noexcept : data_(nullptr) {}
    Value(std::nullptr_t) noexcept : data_(nullptr) {}
    Value(bool b) noexcept : data_(b) {}
    // Integers are normalised: a non-negative integer is always held unsigned.
    Value(int n) noexcept : Value(static_cast<long long>(n)) {}
    Value(long n) noexcept : Value(static_cast<long long>(n)) {}
    Value(long long n) noexcept {
        if (n >= 0) data_ = static_cast<std::uint64_t>(n);
        else data_ = static_cast<std::int64_t>(n);
    }
    Value(unsigned n) noexcept : data_(static_cast<std::uint64_t>(n)) {}
    Value(unsigned long n) noexcept : data_(static_cast<std::uint64_t>(n)) {}
    Value(unsigned long long n) noexcept : data_(static_cast<std::uint64_t>(n)) {}
    Value(double d) noexcept : data_(d) {}
    Value(std::string s) noexcept : data_(std::move(s)) {}
    Value(std::string_view s) : data_(std::in_place_type<std::string>, s) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(Array a) noexcept : data_(std::move(a)) {}
    Value(Object o) noexcept : data_(std::move(o)) {}
    Value(WrittenJson written) noexcept : data_(std::move(written)) {}

    [[nodiscard]] bool is_null() const noexcept { return std::holds_alternative<std::nullptr_t>(data_); }
    [[nodiscard]] bool is_bool() const noexcept { return std::holds_alternative<bool>(data_); }
    [[nodiscard]] bool is_u64() const noexcept { return std::holds_alternative<std::uint64_t>(data_); }
    [[nodiscard]] bool is_i64() const noexcept { return std::holds_alternative<std::int64_t>(data_); }
    [[nodiscard]] bool is_f64() const noexcept { return std::holds_alternative<double>(data_); }
    [[nodiscard]] bool is_number() const noexcept { return is_u64() || is_i64() || is_f64(); }
    [[nodiscard]] bool is_string() const noexcept { return std::holds_alternative<std::string>(data_); }
    [[nodiscard]] bool is_array() const noexcept { return std::holds_alternative<Array>(data_); }
    [[nodiscard]] bool is_object() const noexcept { return std::holds_alternative<Object>(data_); }
    [[nodiscard]] bool is_written() const noexcept { return std::holds_alternative<WrittenJson>(data_); }

    // Accessors; the caller checks the kind first.
    [[nodiscard]] bool as_bool() const { return std::get<bool>(data_); }
    [[nodiscard]] std::uint64_t as_u64() const { return std::get<std::uint64_t>(data_); }
    [[nodiscard]] std::int64_t as_i64() const { return std::get<std::int64_t>(data_); }
    [[nodiscard]] double as_f64() const { return std::get<double>(data_); }
    [[nodiscard]] const std::string& as_string() const { return std::get<std::string>(data_); }
    [[nodiscard]] std::string& as_string() { return std::get<std::string>(data_); }
    [[nodiscard]] const Array& as_array() const { return std::get<Array>(data_); }
    [[nodiscard]] Array& as_array() { return std::get<Array>(data_); }
    [[nodiscard]] const Object& as_object() const { return std::get<Object>(data_); }
    [[nodiscard]] Object& as_object() { return std::get<Object>(data_); }
    [[nodiscard]] const WrittenJson& as_written() const { return std::get<WrittenJson>(data_); }

    // Pointer accessors: null when the value is of another kind.
    [[nodiscard]] const std::string* if_string() const noexcept { return std::get_if<std::string>(&data_); }
    [[nodiscard]] const Array* if_array() const noexcept { return std::get_if<Array>(&data_); }
    [[nodiscard]] const Object* if_object() const noexcept { return std::get_if<Object>(&data_); }
    [[nodiscard]] Object* if_object() noexcept { return std::get_if<Object>(&data_); }

    [[nodiscard]] const Storage& storage() const noexcept { return data_; }

    // Replaces the value with a T (one of the Storage kinds) built in place.
    template <class T, class... Args>
    T& emplace(Args&&... args) {
        return data_.template emplace<T>(std::forward<Args>(args)...);
    }

    friend bool operator==(const Value&, const Value&) = default;

private:
    Storage data_;
};

struct Member {
    std::string key;
    Value value;
    friend bool operator==(const Member&, const Member&) = default;
};

// Defined once Member is complete (clang instantiates vector members eagerly).
inline std::size_t Object::size() const noexcept { return members_.size(); }
inline bool Object::empty() const noexcept { return members_.empty(); }
inline void Object::reserve(std::size_t n) { members_.reserve(n); }

inline Value& Object::append_unique(std::string key, Value value) {
    return members_.emplace_back(std::move(key), std::move(value)).value;
}

inline Member& Object::emplace_unique(std::string_view key) {
    return members_.emplace_back(std::string(key));
}

}  // namespace hm::json
