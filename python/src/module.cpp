// The extension module halvenmoor_engine: a thin binding over the library.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace {

constexpr const char* kVersion = "0.2.2";

PyObject* version(PyObject*, PyObject*) { return PyUnicode_FromString(kVersion); }

PyMethodDef module_methods[] = {
    {"version", version, METH_NOARGS, "version()\n--\n\nThe engine's version."},
    {nullptr, nullptr, 0, nullptr},
};

int exec_module(PyObject* module) {
    PyObject* all = Py_BuildValue("[s]", "version");
    if (all == nullptr) return -1;
    if (PyModule_AddObject(module, "__all__", all) < 0) {
        Py_DECREF(all);
        return -1;
    }
    return 0;
}

PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "halvenmoor_engine", nullptr, 0, module_methods, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit_halvenmoor_engine() { return PyModuleDef_Init(&module_def); }
