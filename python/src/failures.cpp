/*
 * Turns the library's failures into Python exceptions. failureError chooses the exception class
 * from the outcome's status and returns the exception as a value; raise sets such a value as
 * Python's current error and throws it through C++. setParseErrorType must run before a parse
 * failure is converted, because parseErrorType starts as nullptr and is called as a class.
 */
#include "failures.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "arguments.h"
#include "python_text.h"
#include "source/errno_text.h"

namespace declsift::python {
namespace {

PyObject* parseErrorType = nullptr;

}  // namespace

void setParseErrorType(py::handle type) {
  parseErrorType = type.ptr();
  Py_INCREF(parseErrorType);
}

py::object failureError(int status, const std::string& failureText, int errorNumber,
                        const extract::FirstParseError& firstError, py::handle path) {
  // A file too large for the memory left is memory running out, as it is
  // for Python's own reads.
  if (status == extract::kReadFailure && errorNumber != ENOMEM) {
    // OSError called with a number, a text and a file name picks its own subclass: number 2
    // (ENOENT) gives FileNotFoundError.
    return steal(PyObject_CallFunction(PyExc_OSError, "isO", errorNumber,
                                       std::strerror(errorNumber), path.ptr()));
  }
  py::object text = steal(textToPython(failureText));
  if (status != extract::kParseFailure) return py::reinterpret_borrow<py::object>(PyExc_MemoryError)(text);
  return py::reinterpret_borrow<py::object>(parseErrorType)(
      text, steal(fileNameToPython(firstError.fileName)), firstError.line, firstError.column,
      steal(textToPython(firstError.message)), firstError.more);
}

void raise(const py::object& error) {
  // The error must be set before the throw, since error_already_set takes over the pending Python
  // error when it is constructed.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

py::object describedResult(PyObject* result, std::string_view path) {
  if (result != nullptr) return steal(result);
  // Other Python errors pass on unchanged.
  if (PyErr_ExceptionMatches(PyExc_MemoryError) == 0) throw py::error_already_set();
  // The half-built result is gone, which leaves room for the text.
  PyErr_Clear();
  std::string text;
  text.append(extract::kOutOfMemoryTextBefore).append(path).append(extract::kOutOfMemoryTextAfter);
  raise(py::reinterpret_borrow<py::object>(PyExc_MemoryError)(steal(textToPython(text))));
}

void translateMemoryFailures() {
  // Made when the translator is registered, so that no string has to be built once memory has run
  // out. Being static, it is reachable from a lambda that captures nothing, which registration
  // needs.
  static const std::string text = source::errnoText(ENOMEM);
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      // An exception of another type leaves the lambda again, and pybind11 offers it to the next
      // translator.
      if (failure) std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      PyErr_SetString(PyExc_MemoryError, text.c_str());
    }
  });
}

}  // namespace declsift::python
