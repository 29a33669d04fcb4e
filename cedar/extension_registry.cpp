/*
 * Builds a single table that maps Cedar extension function names to records holding a call style,
 * an arity and an implementation. call checks the arity and then runs the implementation. Each
 * implementation reads its Value arguments through the as_* accessors. A wrong argument type
 * becomes a type_error. A failure to parse or to compute becomes an extension_error that names the
 * Cedar type. Lookups go through instance and find, and the table is never changed once the
 * constructor has filled it.
 */
#include "cedar/extension_registry.hpp"

#include "cedar/extension_types.hpp"
#include "cedar/type_error.hpp"

namespace cedar {

namespace {

using Result = std::expected<Value, EvalError>;
using Args = std::span<const Value>;

// Wraps a parse or arithmetic message with the Cedar type name, such as "ipaddr" for ip().
EvalError extension_error(std::string_view type, const std::string& message) {
    return EvalError{"error while evaluating `" + std::string(type) + "` extension function: " + message};
}

// Argument i as T, or the type error naming `type`.
template <class T>
std::expected<const T*, EvalError> arg(Args args, std::size_t i, const T* (*get)(const Value&) noexcept,
                                       std::string_view type) {
    // A null pointer from get is treated as a type mismatch for args[i]; a non-null one points
    // into the caller's argument.
    const T* p = get(args[i]);
    if (!p) return std::unexpected(type_error(type, args[i]));
    return p;
}

std::expected<std::string_view, EvalError> string_arg(Args args) {
    // Reads only args[0], which is in range because call has already checked the arity.
    if (!args[0].is_string()) return std::unexpected(type_error("string", args[0]));
    return std::string_view(args[0].as_string());
}

template <class T>
Result construct(Args args, std::string_view type) {
    auto text = string_arg(args);
    if (!text) return std::unexpected(text.error());
    auto v = T::parse(*text);
    // A parse failure is wrapped as an extension error, while a non-string argument stays a plain
    // type error.
    if (!v) return std::unexpected(extension_error(type, v.error()));
    return make_value(std::move(*v));
}

template <class Cmp>
Result decimal_compare(Args args, Cmp cmp) {
    auto a = arg(args, 0, as_decimal, "decimal");
    if (!a) return std::unexpected(a.error());
    // Arguments are checked in order, so when both are wrong only the first one is reported.
    auto b = arg(args, 1, as_decimal, "decimal");
    if (!b) return std::unexpected(b.error());
    return Value(cmp(**a, **b));
}

template <class Pred>
Result ip_test(Args args, Pred pred) {
    auto a = arg(args, 0, as_ipaddr, "ipaddr");
    if (!a) return std::unexpected(a.error());
    return Value(pred(**a));
}

template <class Get>
Result duration_to(Args args, Get get) {
    auto d = arg(args, 0, as_duration, "duration");
    if (!d) return std::unexpected(d.error());
    return Value(get(**d));
}

}  // namespace

std::expected<Value, EvalError> ExtensionFunction::call(std::span<const Value> args) const {
    // Arity is checked before impl runs, and this check is what lets every helper index args
    // without bounds checks.
    if (args.size() != arity)
        return std::unexpected(EvalError{"wrong number of arguments provided to extension function `" +
                                         std::string(name) + "`: expected " + std::to_string(arity) + ", got " +
                                         std::to_string(args.size())});
    return impl(args);
}

const ExtensionRegistry& ExtensionRegistry::instance() {
    // A function-local static is built once, on the first call, and C++ makes that initialization
    // thread-safe; every caller then shares one read-only table.
    static const ExtensionRegistry registry;
    return registry;
}

const ExtensionFunction* ExtensionRegistry::find(std::string_view name) const noexcept {
    auto it = functions_.find(name);
    // Returns null for an unknown name; the registry is never changed after construction, so a
    // returned pointer stays valid.
    return it == functions_.end() ? nullptr : &it->second;
}

ExtensionRegistry::ExtensionRegistry() {
    auto add = [this](std::string_view name, CallStyle style, std::size_t arity, ExtensionFunction::Impl impl) {
        functions_.emplace(name, ExtensionFunction{name, style, arity, impl});
    };
    constexpr auto F = CallStyle::Function;
    constexpr auto M = CallStyle::Method;

    add("decimal", F, 1, [](Args a) { return construct<ext::Decimal>(a, "decimal"); });
    // For Method entries the arity counts the receiver, which is args[0], so lessThan compares
    // args[0] with args[1].
    add("lessThan", M, 2, [](Args a) { return decimal_compare(a, [](auto x, auto y) { return x < y; }); });
    add("lessThanOrEqual", M, 2, [](Args a) { return decimal_compare(a, [](auto x, auto y) { return x <= y; }); });
    add("greaterThan", M, 2, [](Args a) { return decimal_compare(a, [](auto x, auto y) { return x > y; }); });
    add("greaterThanOrEqual", M, 2, [](Args a) { return decimal_compare(a, [](auto x, auto y) { return x >= y; }); });

    // The error text names the type "ipaddr", not the function name "ip".
    add("ip", F, 1, [](Args a) { return construct<ext::IpAddr>(a, "ipaddr"); });
    add("isIpv4", M, 1, [](Args a) { return ip_test(a, [](const ext::IpAddr& ip) { return ip.is_ipv4(); }); });
    add("isIpv6", M, 1, [](Args a) { return ip_test(a, [](const ext::IpAddr& ip) { return ip.is_ipv6(); }); });
    add("isLoopback", M, 1, [](Args a) { return ip_test(a, [](const ext::IpAddr& ip) { return ip.is_loopback(); }); });
    add("isMulticast", M, 1, [](Args a) { return ip_test(a, [](const ext::IpAddr& ip) { return ip.is_multicast(); }); });
    add("isInRange", M, 2, [](Args a) -> Result {
        auto x = arg(a, 0, as_ipaddr, "ipaddr");
        if (!x) return std::unexpected(x.error());
        auto range = arg(a, 1, as_ipaddr, "ipaddr");
        if (!range) return std::unexpected(range.error());
        // args[0] is the address being tested and args[1] is the enclosing range.
        return Value((*x)->is_in_range(**range));
    });

    add("datetime", F, 1, [](Args a) { return construct<ext::DateTime>(a, "datetime"); });
    add("offset", M, 2, [](Args a) -> Result {
        auto t = arg(a, 0, as_datetime, "datetime");
        if (!t) return std::unexpected(t.error());
        auto d = arg(a, 1, as_duration, "duration");
        if (!d) return std::unexpected(d.error());
        auto r = (*t)->offset(**d);
        // Besides the type checks, only offset, durationSince and toDate can fail, because their
        // 64-bit arithmetic can overflow.
        if (!r) return std::unexpected(extension_error("datetime", r.error()));
        return make_value(*r);
    });
    add("durationSince", M, 2, [](Args a) -> Result {
        auto t = arg(a, 0, as_datetime, "datetime");
        if (!t) return std::unexpected(t.error());
        auto u = arg(a, 1, as_datetime, "datetime");
        if (!u) return std::unexpected(u.error());
        auto r = (*t)->duration_since(**u);
        if (!r) return std::unexpected(extension_error("datetime", r.error()));
        return make_value(*r);
    });
    add("toDate", M, 1, [](Args a) -> Result {
        auto t = arg(a, 0, as_datetime, "datetime");
        if (!t) return std::unexpected(t.error());
        auto r = (*t)->to_date();
        if (!r) return std::unexpected(extension_error("datetime", r.error()));
        return make_value(*r);
    });
    add("toTime", M, 1, [](Args a) -> Result {
        auto t = arg(a, 0, as_datetime, "datetime");
        if (!t) return std::unexpected(t.error());
        // to_time cannot fail, so the type check is the only error path.
        return make_value((*t)->to_time());
    });

    add("duration", F, 1, [](Args a) { return construct<ext::Duration>(a, "duration"); });
    // None of these conversions can fail once the argument is a duration, so each result is
    // wrapped straight into a Value.
    add("toMilliseconds", M, 1, [](Args a) { return duration_to(a, [](ext::Duration d) { return d.to_milliseconds(); }); });
    add("toSeconds", M, 1, [](Args a) { return duration_to(a, [](ext::Duration d) { return d.to_seconds(); }); });
    add("toMinutes", M, 1, [](Args a) { return duration_to(a, [](ext::Duration d) { return d.to_minutes(); }); });
    add("toHours", M, 1, [](Args a) { return duration_to(a, [](ext::Duration d) { return d.to_hours(); }); });
    add("toDays", M, 1, [](Args a) { return duration_to(a, [](ext::Duration d) { return d.to_days(); }); });
}

}  // namespace cedar
