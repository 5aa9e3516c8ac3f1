#pragma once

// The exceptions that a failed file gives: raised by the functions for one
// source, handed out as values by the iterators over many files.

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

#include <declsift/declsift.h>

namespace declsift::python {

namespace py = pybind11;

// Holds declsift._errors.ParseError for the life of the process.
void setParseErrorType(py::handle type);

// The exception for an outcome that failed with `status`:
// - kReadFailure: OSError as open() makes it, the subclass that the error
//   number selects, with errno, strerror and `path` as filename; but
//   MemoryError when memory ran out while reading (ENOMEM);
// - kParseFailure: ParseError with the text and the first error's parts;
// - anything else (memory ran out): MemoryError with the program's text.
py::object failureError(int status, const std::string& failureText, int errorNumber,
                        const extract::FirstParseError& firstError, py::handle path);

[[noreturn]] void raise(const py::object& error);

// `result`, a new reference built from what describing `path` gave. When it
// is nullptr because Python's memory ran out, raises MemoryError with the
// program's text for memory running out while describing `path` in place
// of Python's own, which has no message.
py::object describedResult(PyObject* result, std::string_view path);

// Makes std::bad_alloc that leaves a function (memory running out outside
// any one file, such as threads of a run that cannot be made) raise
// MemoryError with the programs' text, "cannot allocate memory".
void translateMemoryFailures();

}  // namespace declsift::python
