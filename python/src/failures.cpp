#include "failures.h"

#include <cerrno>
#include <cstring>

#include "arguments.h"
#include "python_text.h"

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
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

}  // namespace declsift::python
