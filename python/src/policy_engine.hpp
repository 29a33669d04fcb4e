// The PolicyEngine class: one assembled authorization service per object.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace hm::python {

// The class object, created from its type specification on first use and
// kept for the life of the process. Null with the Python error set on failure.
[[nodiscard]] PyObject* policy_engine_type();

}  // namespace hm::python
