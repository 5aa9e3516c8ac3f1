#pragma once

// The records as Python objects: a list of dicts whose keys, key order and
// values are those that json.loads gives for the document, optional members
// absent. Built with CPython's C API directly: see the README for how it
// compares with pybind11's objects.

#include <Python.h>

#include <vector>

#include <declsift/declsift.h>

namespace declsift::python {

// Makes the member names and type values once; false with a Python
// exception set when that fails. Must be called before recordsToPython.
bool prepareRecordConversion();

// A new reference to the list, or nullptr with a Python exception set.
PyObject* recordsToPython(const std::vector<extract::GoDecl>& records);

}  // namespace declsift::python
