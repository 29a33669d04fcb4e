// The frame every PolicyEngine method call passes through: argument binding
// with the engine's own TypeError messages, str-to-UTF-8 conversion, the
// deferred ValueError / RuntimeError of the bodies, and the panic exception
// for internal faults caught at the boundary.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hm::python {

// A failure reported by a method body, raised when the call returns.
struct MethodError {
    enum class Kind { Value, Runtime } kind;
    std::string message;

    static MethodError value_error(std::string message) { return {Kind::Value, std::move(message)}; }
    static MethodError runtime_error(std::string message) { return {Kind::Runtime, std::move(message)}; }
};

// Sets the Python error for `error`. Always returns null.
PyObject* raise(const MethodError& error);

// Binds `args` and `kwargs` to `parameters` and converts each bound argument
// to UTF-8. On failure the Python error is set and nothing is returned.
// `full_name` is "PolicyEngine.authorize()" and the like.
[[nodiscard]] std::expected<std::vector<std::string>, std::monostate> bind_text_arguments(
    std::string_view full_name, std::span<const char* const> parameters, PyObject* args, PyObject* kwargs);

// The binding's panic exception, derived from BaseException; created once per
// process, by the module's execution. Null with the Python error set on failure.
[[nodiscard]] PyObject* panic_exception_type();

// Raises the panic exception with `message`. Always returns null.
PyObject* raise_panic(std::string_view message);

}  // namespace hm::python
