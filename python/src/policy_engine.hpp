// The PolicyEngine class: one assembled authorization service per object.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace hm::python {

// The class object, created from its type specification by the first module
// execution that succeeds and kept for the life of the process. Null with the
// Python error set on failure; a later call tries again.
[[nodiscard]] PyObject* policy_engine_type();

}  // namespace hm::python
