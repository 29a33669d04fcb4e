/*
 * Adapts the four cedar::ext value types to the ExtensionValue interface so that a Value can hold
 * them, and gets them back out again. One template, Wrapped<T>, does the adapting. The per-type
 * Traits supply the name that type_name() reports and say whether compare() orders values.
 * make_value wraps a value in a shared const Wrapped<T>. The as_ functions compare type_name()
 * with the same Traits name before casting back, so the four names must stay distinct. Hashes come
 * from content_hash overloads mixed through hash_mix.hpp.
 */
#include "cedar/extension_types.hpp"

#include <memory>

#include "cedar/hash_mix.hpp"

namespace cedar {

namespace {

template <class T>
struct Traits;
template <>
struct Traits<ext::Decimal> {
    static constexpr std::string_view name = "decimal";
    // When false, compare() returns nullopt, so `<` and the other order operators have no order
    // for this type.
    static constexpr bool ordered_by_operators = false;  // only through lessThan() and friends
};
template <>
struct Traits<ext::IpAddr> {
    static constexpr std::string_view name = "ipaddr";
    static constexpr bool ordered_by_operators = false;
};
template <>
struct Traits<ext::DateTime> {
    static constexpr std::string_view name = "datetime";
    static constexpr bool ordered_by_operators = true;
};
template <>
struct Traits<ext::Duration> {
    static constexpr std::string_view name = "duration";
    static constexpr bool ordered_by_operators = true;
};

// The canonical content of each type: what its equality compares.
std::uint64_t content_hash(const ext::Decimal& d) noexcept { return mix64(static_cast<std::uint64_t>(d.units())); }
// The low 64 bits and the bits from 64 upward of the address go in as separate parts after the
// version, then the prefix length. hash_combine depends on order, so these steps must stay in this
// order.
std::uint64_t content_hash(const ext::IpAddr& ip) noexcept {
    const ext::IpAddr::Bits address = ip.address();
    std::uint64_t h = hash_combine(static_cast<std::uint64_t>(ip.version()), static_cast<std::uint64_t>(address));
    h = hash_combine(h, static_cast<std::uint64_t>(address >> 64));
    return hash_combine(h, ip.prefix_length());
}
std::uint64_t content_hash(const ext::DateTime& t) noexcept {
    return mix64(static_cast<std::uint64_t>(t.epoch_milliseconds()));
}
std::uint64_t content_hash(const ext::Duration& d) noexcept {
    return mix64(static_cast<std::uint64_t>(d.to_milliseconds()));
}

template <class T>
class Wrapped final : public ExtensionValue {
public:
    // Value-initialised once and never changed afterwards, because wrap() only ever creates const
    // instances.
    explicit Wrapped(T v) : value_(std::move(v)) {}

    [[nodiscard]] const T& value() const noexcept { return value_; }

    [[nodiscard]] std::string_view type_name() const noexcept override { return Traits<T>::name; }
    // The static_cast relies on the interface's rule that `other` has the same type_name(), and so
    // is a Wrapped<T> of this same T.
    [[nodiscard]] bool equals(const ExtensionValue& other) const override {
        return value_ == static_cast<const Wrapped&>(other).value_;
    }
    [[nodiscard]] std::uint64_t hash() const noexcept override { return content_hash(value_); }
    // if constexpr drops the unused branch. T's operator<=> is compiled only for the types marked
    // ordered_by_operators, and it must yield std::strong_ordering.
    [[nodiscard]] std::optional<std::strong_ordering> compare(const ExtensionValue& other) const override {
        if constexpr (Traits<T>::ordered_by_operators) {
            return value_ <=> static_cast<const Wrapped&>(other).value_;
        } else {
            return std::nullopt;
        }
    }
    [[nodiscard]] std::string to_cedar() const override { return value_.to_cedar(); }

private:
    T value_;
};

template <class T>
Value wrap(T v) {
    // The object is created as const and shared, so copies of the Value share one immutable
    // wrapped value.
    return Value(ExtensionPtr(std::make_shared<const Wrapped<T>>(std::move(v))));
}

template <class T>
const T* unwrap(const Value& v) noexcept {
    if (!v.is_extension()) return nullptr;
    const ExtensionValue& e = v.as_extension();
    if (e.type_name() != Traits<T>::name) return nullptr;
    return &static_cast<const Wrapped<T>&>(e).value();
}

}  // namespace

Value make_value(ext::Decimal d) { return wrap(d); }
Value make_value(ext::IpAddr ip) { return wrap(ip); }
Value make_value(ext::DateTime t) { return wrap(t); }
Value make_value(ext::Duration d) { return wrap(d); }

const ext::Decimal* as_decimal(const Value& v) noexcept { return unwrap<ext::Decimal>(v); }
const ext::IpAddr* as_ipaddr(const Value& v) noexcept { return unwrap<ext::IpAddr>(v); }
const ext::DateTime* as_datetime(const Value& v) noexcept { return unwrap<ext::DateTime>(v); }
const ext::Duration* as_duration(const Value& v) noexcept { return unwrap<ext::Duration>(v); }

}  // namespace cedar
