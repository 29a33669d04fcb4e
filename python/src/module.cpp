// The extension module halvenmoor_engine: a thin binding over the library.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "python/src/doc_strings.hpp"
#include "python/src/method_frame.hpp"
#include "python/src/policy_engine.hpp"

namespace {

constexpr const char* kVersion = "0.2.2";

PyObject* version(PyObject*, PyObject*) { return PyUnicode_FromString(kVersion); }

PyMethodDef version_def = {"version", version, METH_NOARGS, hm::python::kVersionDoc};

// Appends `name` to the module's __all__ (created when missing) and sets the attribute.
int add_public(PyObject* module, const char* name, PyObject* value) {
    PyObject* all = PyObject_GetAttrString(module, "__all__");
    if (all == nullptr) {
        PyErr_Clear();
        all = PyList_New(0);
        if (all == nullptr || PyObject_SetAttrString(module, "__all__", all) < 0) {
            Py_XDECREF(all);
            return -1;
        }
    }
    PyObject* text = PyUnicode_FromString(name);
    const int appended = text == nullptr ? -1 : PyList_Append(all, text);
    Py_XDECREF(text);
    Py_DECREF(all);
    if (appended < 0) return -1;
    return PyObject_SetAttrString(module, name, value);
}

int module_exec(PyObject* module) {
    if (!PyModule_Check(module)) {
        PyErr_SetString(PyExc_TypeError, "expected a module");
        return -1;
    }
    // The classes are made here, so a failure to make them fails the import
    // rather than a later call.
    PyObject* engine_type = hm::python::policy_engine_type();
    if (engine_type == nullptr || hm::python::panic_exception_type() == nullptr) return -1;
    if (add_public(module, "PolicyEngine", engine_type) < 0) return -1;

    PyObject* name = PyModule_GetNameObject(module);
    if (name == nullptr) return -1;
    PyObject* function = PyCFunction_NewEx(&version_def, module, name);
    Py_DECREF(name);
    if (function == nullptr) return -1;
    const int added = add_public(module, "version", function);
    Py_DECREF(function);
    return added;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "halvenmoor_engine",
    "The `halvenmoor_engine` extension module.",
    0,
    nullptr,
    module_slots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_halvenmoor_engine() { return PyModuleDef_Init(&module_def); }
