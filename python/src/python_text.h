#pragma once

// Texts of the library as Python strings, decoded the way a JSON reader
// decodes the document: each byte that does not begin a well-formed UTF-8
// sequence becomes U+FFFD.

#include <Python.h>

#include <string_view>

namespace declsift::python {

// Whether every byte of `text` is below 0x80. Needs no interpreter, so it
// may run with the GIL released.
bool isAscii(std::string_view text);

// A new reference, or nullptr with a Python exception set.
PyObject* textToPython(std::string_view text);

// A file name as os.fsdecode gives it; a new reference or nullptr.
PyObject* fileNameToPython(std::string_view name);

}  // namespace declsift::python
