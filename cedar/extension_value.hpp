// The interface a Value holds for the extension types (decimal, ipaddr,
// datetime, duration). Each type supplies an adapter in extension_types.hpp.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cedar {

class ExtensionValue {
public:
    virtual ~ExtensionValue() = default;

    // "decimal", "ipaddr", "datetime" or "duration".
    [[nodiscard]] virtual std::string_view type_name() const noexcept = 0;
    // `other` always has the same type_name().
    [[nodiscard]] virtual bool equals(const ExtensionValue& other) const = 0;
    // Of the value's canonical content: values that equals() calls equal hash alike.
    [[nodiscard]] virtual std::uint64_t hash() const noexcept = 0;
    // Order for `<` `<=` `>` `>=`; nullopt for types without operator order.
    [[nodiscard]] virtual std::optional<std::strong_ordering> compare(const ExtensionValue& other) const = 0;
    // Cedar text of the value, e.g. decimal("1.5").
    [[nodiscard]] virtual std::string to_cedar() const = 0;
};

}  // namespace cedar
