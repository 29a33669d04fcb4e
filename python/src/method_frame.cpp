/*
 * Implements the frame shared by the engine's methods on the CPython C API. bind_text_arguments
 * maps positional and keyword arguments onto a fixed list of parameter names, raising TypeError
 * messages it builds itself. It then converts each bound value to a UTF-8 std::string through
 * to_text, noting the parameter's name on a conversion failure. raise turns a MethodError into
 * ValueError or RuntimeError, and raise_panic raises a lazily created BaseException subclass for
 * caught C++ faults. Every failure path leaves a Python error set and returns null or an empty
 * expected.
 */
#include "python/src/method_frame.hpp"

namespace hm::python {
namespace {

// A new reference that is released at scope exit.
class Ref {
public:
    // Takes ownership of a new reference; passing a borrowed one would release a reference the
    // holder never gave. Null is allowed, since Py_XDECREF ignores it.
    explicit Ref(PyObject* object = nullptr) noexcept : object_(object) {}
    // Copying is deleted so each reference is released exactly once.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Py_XDECREF(object_); }
    [[nodiscard]] PyObject* get() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    PyObject* object_;
};

void raise_type_error(const std::string& message) { PyErr_SetString(PyExc_TypeError, message.c_str()); }

// Attaches "while processing '<name>'" to the pending exception, where the
// interpreter supports exception notes; the original exception is kept either way.
void add_argument_note(const char* parameter) {
    PyObject *type, *value, *traceback;
    // Fetching clears the pending error, so the attribute check and add_note call below run with
    // no error set. Normalizing turns a deferred value into an exception instance that can carry
    // notes.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr && PyObject_HasAttrString(value, "add_note")) {
        const std::string note = std::string("while processing '") + parameter + "'";
        PyObject* result = PyObject_CallMethod(value, "add_note", "s", note.c_str());
        // A failing add_note is discarded so that the restored error is the original one, not the
        // note's.
        if (result == nullptr) {
            PyErr_Clear();
        } else {
            Py_DECREF(result);
        }
    }
    // Hands the fetched references back; the interpreter takes ownership of them.
    PyErr_Restore(type, value, traceback);
}

// The name of the argument's type, as `type(x).__name__` gives it.
std::string type_name(PyObject* object) {
    // Any failure along the way, including a __name__ that is not a str, is cleared and reported
    // as "object", so building the message never replaces the TypeError about to be raised.
    Ref type(PyObject_Type(object));
    Ref name(type ? PyObject_GetAttrString(type.get(), "__name__") : nullptr);
    if (name && PyUnicode_Check(name.get())) {
        Ref utf8(PyUnicode_AsUTF8String(name.get()));
        if (utf8) return PyBytes_AsString(utf8.get());
    }
    PyErr_Clear();
    return "object";
}

std::expected<std::string, std::monostate> to_text(PyObject* argument) {
    // Only str and its subclasses are accepted; bytes and other objects are not coerced. Example:
    // passing 5 gives "'int' object is not an instance of 'str'".
    if (!PyUnicode_Check(argument)) {
        if (argument == Py_None) {
            raise_type_error("'None' is not an instance of 'str'");
        } else {
            raise_type_error("'" + type_name(argument) + "' object is not an instance of 'str'");
        }
        return std::unexpected(std::monostate{});
    }
    // Strict UTF-8: a lone surrogate raises UnicodeEncodeError.
    Ref bytes(PyUnicode_AsUTF8String(argument));
    // The encoding error stays set for the caller.
    if (!bytes) return std::unexpected(std::monostate{});
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes.get(), &data, &size) < 0) return std::unexpected(std::monostate{});
    // The length comes from the bytes object, so text with embedded NUL characters is kept whole.
    return std::string(data, static_cast<std::size_t>(size));
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'".
std::string quoted_list(const std::vector<const char*>& names) {
    // The comma before "and" appears only for three or more names: ["a","b"] gives "'a' and 'b'",
    // and ["a","b","c"] gives "'a', 'b', and 'c'".
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            if (names.size() > 2) out += ",";
            out += i + 1 == names.size() ? " and " : " ";
        }
        out += "'";
        out += names[i];
        out += "'";
    }
    return out;
}

}  // namespace

PyObject* raise(const MethodError& error) {
    // Value maps to ValueError and every other kind to RuntimeError.
    PyObject* type = error.kind == MethodError::Kind::Value ? PyExc_ValueError : PyExc_RuntimeError;
    Ref message(PyUnicode_FromStringAndSize(error.message.data(), static_cast<Py_ssize_t>(error.message.size())));
    // If the message cannot be built, the error from that attempt stays set instead, so null is
    // still returned with a pending error.
    if (message) PyErr_SetObject(type, message.get());
    return nullptr;
}

std::expected<std::vector<std::string>, std::monostate> bind_text_arguments(
    std::string_view full_name, std::span<const char* const> parameters, PyObject* args, PyObject* kwargs) {
    const std::string name(full_name);
    // A null args counts as no positional arguments.
    const Py_ssize_t given = args != nullptr ? PyTuple_Size(args) : 0;
    const auto count = static_cast<Py_ssize_t>(parameters.size());
    // Example: two parameters and three positionals raise "... takes 2 positional arguments but 3
    // were given".
    if (given > count) {
        raise_type_error(name + " takes " + std::to_string(count) + " positional arguments but " +
                         std::to_string(given) + (given == 1 ? " was" : " were") + " given");
        return std::unexpected(std::monostate{});
    }

    // Borrowed references, one per parameter.
    std::vector<PyObject*> bound(parameters.size(), nullptr);
    // Positionals fill parameters from the front; the remaining slots stay null for keywords or
    // the missing check below.
    for (Py_ssize_t i = 0; i < given; ++i) bound[static_cast<std::size_t>(i)] = PyTuple_GetItem(args, i);

    if (kwargs != nullptr) {
        PyObject *key, *value;
        Py_ssize_t pos = 0;
        // Keywords are matched by linear search against the parameter names; a non-str key never
        // matches and is reported as unexpected.
        while (PyDict_Next(kwargs, &pos, &key, &value)) {
            std::size_t index = parameters.size();
            for (std::size_t i = 0; i < parameters.size(); ++i) {
                if (PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, parameters[i]) == 0) {
                    index = i;
                    break;
                }
            }
            if (index == parameters.size()) {
                std::string keyword = "?";
                // to_text raises its own TypeError on a non-str key; that error is cleared so the
                // unexpected-keyword error is the one reported, with "?" as the name.
                if (auto text = to_text(key)) keyword = *text;
                PyErr_Clear();
                raise_type_error(name + " got an unexpected keyword argument '" + keyword + "'");
                return std::unexpected(std::monostate{});
            }
            // A keyword for a slot already filled, positionally or by an earlier keyword, is
            // refused rather than overwriting it.
            if (bound[index] != nullptr) {
                raise_type_error(name + " got multiple values for argument '" + parameters[index] + "'");
                return std::unexpected(std::monostate{});
            }
            bound[index] = value;
        }
    }

    std::vector<const char*> missing;
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (bound[i] == nullptr) missing.push_back(parameters[i]);
    // All missing names are reported together in parameter order, as in "missing 2 required
    // positional arguments: 'a' and 'b'".
    if (!missing.empty()) {
        raise_type_error(name + " missing " + std::to_string(missing.size()) + " required positional argument" +
                         (missing.size() == 1 ? "" : "s") + ": " + quoted_list(missing));
        return std::unexpected(std::monostate{});
    }

    std::vector<std::string> texts;
    texts.reserve(parameters.size());
    // Conversion runs in parameter order and stops at the first failure, whose exception gets a
    // note naming that parameter.
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        auto text = to_text(bound[i]);
        if (!text) {
            add_argument_note(parameters[i]);
            return std::unexpected(std::monostate{});
        }
        texts.push_back(std::move(*text));
    }
    return texts;
}

PyObject* panic_exception_type() {
    // Kept for the life of the process, like the class; a failure is not kept,
    // so the next call tries again with its own error set. Callers hold the GIL.
    static PyObject* type = nullptr;
    // Derived from BaseException, so a Python "except Exception" handler does not catch it.
    if (type == nullptr)
        type = PyErr_NewExceptionWithDoc("halvenmoor_engine.PanicException",
                                         "An internal fault of the engine, caught at the boundary of a call.",
                                         PyExc_BaseException, nullptr);
    return type;
}

PyObject* raise_panic(std::string_view message) {
    PyObject* type = panic_exception_type();
    if (type == nullptr) return nullptr;  // creating the type failed; its error is set
    Ref text(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
    // As in raise, if the message cannot be built, that error is left set instead.
    if (text) PyErr_SetObject(type, text.get());
    return nullptr;
}

}  // namespace hm::python
