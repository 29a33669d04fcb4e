// Values of the extension types: cedar::ext types wrapped as ExtensionValue.
#pragma once

#include "cedar/ext/extensions.hpp"
#include "cedar/value.hpp"

namespace cedar {

[[nodiscard]] Value make_value(ext::Decimal d);
[[nodiscard]] Value make_value(ext::IpAddr ip);
[[nodiscard]] Value make_value(ext::DateTime t);
[[nodiscard]] Value make_value(ext::Duration d);

// Null when `v` holds something else.
[[nodiscard]] const ext::Decimal* as_decimal(const Value& v) noexcept;
[[nodiscard]] const ext::IpAddr* as_ipaddr(const Value& v) noexcept;
[[nodiscard]] const ext::DateTime* as_datetime(const Value& v) noexcept;
[[nodiscard]] const ext::Duration* as_duration(const Value& v) noexcept;

}  // namespace cedar
