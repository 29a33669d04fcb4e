/*
 * Defines the PolicyEngine heap type and its methods over a shared authorization service.
 * engine_new builds the service before allocating the object, then constructs the C++ members in
 * place in the interpreter's raw memory; engine_dealloc destroys them by hand before freeing. Each
 * argument-taking method goes through call, which binds the text arguments and runs a plain body
 * function against the service. call turns the body's outcome into a str, None or a Python
 * exception, and raises caught C++ exceptions as the panic exception. policy_engine_type creates
 * the type once and wraps a creation failure in a RuntimeError.
 */
#include "python/src/policy_engine.hpp"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>

#include "core/authz/authz_service.hpp"
#include "core/json/parse.hpp"
#include "core/json/write.hpp"
#include "core/models/authorization_json.hpp"
#include "core/models/policy_json.hpp"
#include "core/subagent_attenuation/attenuate_scope.hpp"
#include "python/src/doc_strings.hpp"
#include "python/src/method_frame.hpp"

namespace hm::python {
namespace {

// PyObject_HEAD must come first for the interpreter. The C++ members are constructed and destroyed
// by hand because the interpreter allocates and frees this memory.
struct EngineObject {
    PyObject_HEAD
    std::shared_ptr<authz::AuthzService> service;
    // Counts the calls currently running on this object; Borrow raises and lowers it around each
    // method.
    std::atomic<std::int64_t> borrows;
};

// Valid only for objects of the PolicyEngine type, which every method here receives as self.
EngineObject* engine(PyObject* self) { return reinterpret_cast<EngineObject*>(self); }

// A shared borrow of the object for the duration of one call.
class Borrow {
public:
    // The increment lasts as long as the Borrow, so it is undone on every exit from call,
    // exceptions included.
    explicit Borrow(EngineObject* object) noexcept : object_(object) { object_->borrows.fetch_add(1); }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    ~Borrow() { object_->borrows.fetch_sub(1); }

private:
    EngineObject* object_;
};

// What a method body yields: a text to return as str, nothing (None), or a
// failure to raise.
using BodyResult = std::expected<std::optional<std::string>, MethodError>;
using Body = BodyResult (*)(authz::AuthzService&, std::vector<std::string>&);

// The common frame: bind and convert the arguments, borrow the object, run
// the body, map its outcome; no C++ exception ever reaches the interpreter.
template <std::size_t N>
PyObject* call(PyObject* self, PyObject* args, PyObject* kwargs, const char* full_name,
               const std::array<const char*, N>& parameters, Body body) {
    // Binding, the body and the str conversion all run inside the try, so an exception from any of
    // them becomes the panic exception instead of escaping into C.
    try {
        EngineObject* object = engine(self);
        Borrow borrow(object);
        auto texts = bind_text_arguments(full_name, parameters, args, kwargs);
        // bind_text_arguments has already set the Python error.
        if (!texts) return nullptr;
        BodyResult result = body(*object->service, *texts);
        if (!result) return raise(result.error());
        if (!*result) {
            // Py_RETURN_NONE takes no reference under 3.12+ headers (None is
            // immortal there), but this abi3 module also runs on older
            // interpreters, where None must be counted.
            Py_INCREF(Py_None);
            return Py_None;
        }
        // Decodes the body's text as UTF-8; text that is not valid UTF-8 raises and yields null.
        return PyUnicode_FromStringAndSize((*result)->data(), static_cast<Py_ssize_t>((*result)->size()));
    } catch (const std::exception& fault) {
        // Standard exceptions keep their what() text; anything else gets the fixed message below.
        return raise_panic(fault.what());
    } catch (...) {
        return raise_panic("unknown internal fault");
    }
}

BodyResult add_policy_body(authz::AuthzService& service, std::vector<std::string>& texts) {
    // texts[0] is the single bound argument; binding yields one string per parameter.
    auto value = json::parse(texts[0]);
    if (!value) return std::unexpected(MethodError::value_error("invalid policy JSON: " + value.error().to_string()));
    // Defaults are filled only when the document is an object; any other JSON value goes unchanged
    // to read_policy, which decides whether it fits.
    if (json::Object* object = value->if_object()) {
        // The bookkeeping members a caller may leave out; a given one, null
        // included, is kept as given.
        const std::string now = json::to_rfc3339_offset(Instant::now());
        // Both timestamps share one instant, so a new policy's created_at equals its updated_at.
        if (!object->contains("created_at")) object->append_unique("created_at", now);
        if (!object->contains("updated_at")) object->append_unique("updated_at", now);
        if (!object->contains("active")) object->append_unique("active", true);
    }
    auto policy = read_policy(std::move(*value));
    // Checked before the general failure below, so an unavailable policy id becomes a RuntimeError
    // while every other read failure is a ValueError.
    if (!policy && is_policy_id_unavailable(policy.error()))
        return std::unexpected(MethodError::runtime_error("add_policy failed: " + policy.error().to_string()));
    if (!policy)
        return std::unexpected(MethodError::value_error("policy does not match schema: " + policy.error().to_string()));
    if (auto loaded = service.add_policy(*policy); !loaded)
        return std::unexpected(MethodError::runtime_error("add_policy failed: " + loaded.error().message()));
    // An empty optional makes call return None.
    return std::optional<std::string>{};
}

BodyResult authorize_body(authz::AuthzService& service, std::vector<std::string>& texts) {
    auto request = read_authorization_request(texts[0]);
    if (!request)
        return std::unexpected(MethodError::value_error("invalid request JSON: " + request.error().to_string()));
    // The decision itself comes back inside the response; only a failure of the service call
    // becomes a RuntimeError.
    auto response = service.authorize(*request);
    if (!response) return std::unexpected(MethodError::runtime_error("authorize failed: " + response.error().message()));
    return std::optional<std::string>(to_json_text(*response));
}

// Does not touch the service. The two bound texts go to attenuate_scope_json in parameter order,
// with the current time, and any error it returns surfaces as ValueError.
BodyResult attenuate_scope_body(authz::AuthzService&, std::vector<std::string>& texts) {
    auto answer = subagent::attenuate_scope_json(texts[0], texts[1], Instant::now());
    if (!answer) return std::unexpected(MethodError::value_error(answer.error().message()));
    return std::optional<std::string>(std::move(*answer));
}

// These names are the keywords each method accepts and appear in its TypeError messages; they must
// match the doc strings' signature lines.
constexpr std::array<const char*, 1> kPolicyParameters{"policy_json"};
constexpr std::array<const char*, 1> kRequestParameters{"request_json"};
constexpr std::array<const char*, 2> kScopeParameters{"parent_scope_json", "requested_scope_json"};
// With no parameters, binding refuses any argument to the constructor.
constexpr std::array<const char*, 0> kNoParameters{};

PyObject* add_policy(PyObject* self, PyObject* args, PyObject* kwargs) {
    return call(self, args, kwargs, "PolicyEngine.add_policy()", kPolicyParameters, add_policy_body);
}

PyObject* authorize(PyObject* self, PyObject* args, PyObject* kwargs) {
    return call(self, args, kwargs, "PolicyEngine.authorize()", kRequestParameters, authorize_body);
}

PyObject* attenuate_scope(PyObject* self, PyObject* args, PyObject* kwargs) {
    return call(self, args, kwargs, "PolicyEngine.attenuate_scope()", kScopeParameters, attenuate_scope_body);
}

// Takes no arguments, so it bypasses call and its catch; use_count is nonzero whenever the service
// pointer owns an object.
PyObject* ready(PyObject* self, PyObject*) {
    EngineObject* object = engine(self);
    Borrow borrow(object);
    return PyBool_FromLong(object->service.use_count() > 0);
}

PyObject* engine_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    try {
        // Runs first, so a call with arguments fails before any service is built.
        if (!bind_text_arguments("PolicyEngine.__new__()", kNoParameters, args, kwargs)) return nullptr;
        auto service = authz::build_engine();
        if (!service) return raise(MethodError::runtime_error("engine init: " + service.error().message()));
        // Allocation comes after a successful build, so a build failure never leaves a half-made
        // object to tear down.
        auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
        PyObject* self = alloc(type, 0);
        if (self == nullptr) return nullptr;  // the service is released with its handle
        EngineObject* object = engine(self);
        // The allocator returns raw memory rather than C++ objects, so each member is constructed
        // in place; engine_dealloc relies on both having been constructed.
        new (&object->service) std::shared_ptr<authz::AuthzService>(std::move(*service));
        new (&object->borrows) std::atomic<std::int64_t>(0);
        return self;
    } catch (const std::exception& fault) {
        return raise_panic(fault.what());
    } catch (...) {
        return raise_panic("unknown internal fault");
    }
}

void engine_dealloc(PyObject* self) {
    EngineObject* object = engine(self);
    // Destroying the shared_ptr drops this object's ownership of the service.
    object->service.~shared_ptr();
    object->borrows.~atomic();
    PyTypeObject* type = Py_TYPE(self);
    auto free_slot = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_slot(self);
    // Instances of a heap type hold a reference to their type, released here after the memory is
    // freed.
    Py_DECREF(type);
}

// The three argument-taking methods have the three-argument keyword form, so they are cast to
// PyCFunction through a generic function pointer; METH_KEYWORDS makes the interpreter pass kwargs
// to them.
PyMethodDef engine_methods[] = {
    {"ready", ready, METH_NOARGS, kReadyDoc},
    {"add_policy", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(add_policy)),
     METH_VARARGS | METH_KEYWORDS, kAddPolicyDoc},
    {"authorize", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(authorize)),
     METH_VARARGS | METH_KEYWORDS, kAuthorizeDoc},
    {"attenuate_scope", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(attenuate_scope)),
     METH_VARARGS | METH_KEYWORDS, kAttenuateScopeDoc},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot engine_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(engine_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(engine_dealloc)},
    {Py_tp_doc, const_cast<char*>(kPolicyEngineDoc)},
    {Py_tp_methods, engine_methods},
    {0, nullptr},
};

// With a dotted name, the part before the last dot becomes the type's __module__, here "builtins".
// Only Py_TPFLAGS_DEFAULT is set, so Python code cannot subclass the type.
PyType_Spec engine_spec = {
    "builtins.PolicyEngine",
    sizeof(EngineObject),
    0,
    Py_TPFLAGS_DEFAULT,
    engine_slots,
};

}  // namespace

PyObject* policy_engine_type() {
    // Created once per process and then shared by every module object. A
    // failure is not kept: it fails this import, and the next one tries again.
    // Module execution holds the GIL, so the check and the store do not race.
    static PyObject* type = nullptr;
    if (type != nullptr) return type;
    type = PyType_FromSpec(&engine_spec);
    // On failure the original exception becomes the __cause__ of a RuntimeError naming the class.
    if (type == nullptr) {
        PyObject *exc_type, *value, *traceback;
        PyErr_Fetch(&exc_type, &value, &traceback);
        PyErr_NormalizeException(&exc_type, &value, &traceback);
        PyErr_SetString(PyExc_RuntimeError, "An error occurred while initializing class PolicyEngine");
        if (value != nullptr) {
            PyObject *new_type, *new_value, *new_traceback;
            PyErr_Fetch(&new_type, &new_value, &new_traceback);
            PyErr_NormalizeException(&new_type, &new_value, &new_traceback);
            PyException_SetCause(new_value, value);  // steals `value`
            PyErr_Restore(new_type, new_value, new_traceback);
        }
        // value now belongs to the cause and the new error has been restored; the remaining
        // fetched references are released here.
        Py_XDECREF(exc_type);
        Py_XDECREF(traceback);
    }
    return type;
}

}  // namespace hm::python
