#pragma once

// The iterators over many files, on the batch layer: its walk, and its
// ordered parallel run on C++ threads.

#include <pybind11/pybind11.h>

namespace declsift::python {

// Adds walk, describe_paths and json_lines to the module; their callers in
// declsift/_functions.py give their signatures and documentation.
void defineBatchIterators(pybind11::module_& module);

}  // namespace declsift::python
