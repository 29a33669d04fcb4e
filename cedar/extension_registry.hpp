// The process-wide table of extension functions: the constructors decimal(),
// ip(), datetime(), duration() and the methods of those types. Built once on
// first use and read-only afterwards; the only global state of this layer.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cedar/error.hpp"
#include "cedar/value.hpp"

namespace cedar {

enum class CallStyle { Function, Method };

struct ExtensionFunction {
    using Impl = std::expected<Value, EvalError> (*)(std::span<const Value> args);

    std::string_view name;
    CallStyle style;
    std::size_t arity;  // a method counts its receiver
    Impl impl;

    // Checks the argument count, then runs the function.
    [[nodiscard]] std::expected<Value, EvalError> call(std::span<const Value> args) const;
};

class ExtensionRegistry {
public:
    [[nodiscard]] static const ExtensionRegistry& instance();

    // Null when no extension function has this name.
    [[nodiscard]] const ExtensionFunction* find(std::string_view name) const noexcept;

private:
    ExtensionRegistry();
    std::unordered_map<std::string_view, ExtensionFunction> functions_;
};

}  // namespace cedar
