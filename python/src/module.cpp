// declsift._declsift: the library's entry points for Python. Arguments,
// exceptions and the module itself go through pybind11; the results are
// built with the C API (python_records.cpp). Every parse and every read runs
// with the GIL released.

#include <pybind11/pybind11.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <declsift/declsift.h>

#include "python_records.h"
#include "python_text.h"

namespace py = pybind11;

namespace declsift::python {
namespace {

// declsift._errors.ParseError, held for the life of the process.
PyObject* parseErrorType = nullptr;

// The bytes of a source argument. Bytes and str are immutable, so their
// bytes are used in place while the GIL is released; any other buffer could
// change meanwhile and is copied.
class SourceBytes {
 public:
  explicit SourceBytes(py::handle source) {
    if (PyBytes_Check(source.ptr())) {
      view_ = {PyBytes_AS_STRING(source.ptr()),
               static_cast<std::size_t>(PyBytes_GET_SIZE(source.ptr()))};
    } else if (PyUnicode_Check(source.ptr())) {
      Py_ssize_t size = 0;
      const char* data = PyUnicode_AsUTF8AndSize(source.ptr(), &size);
      if (data == nullptr) throw py::error_already_set();
      view_ = {data, static_cast<std::size_t>(size)};
    } else if (PyObject_CheckBuffer(source.ptr())) {
      Py_buffer buffer;
      if (PyObject_GetBuffer(source.ptr(), &buffer, PyBUF_SIMPLE) != 0) {
        throw py::error_already_set();
      }
      copy_.assign(static_cast<const char*>(buffer.buf), static_cast<std::size_t>(buffer.len));
      PyBuffer_Release(&buffer);
      view_ = copy_;
    } else {
      throw py::type_error("source must be bytes or str, not " +
                           std::string(Py_TYPE(source.ptr())->tp_name));
    }
    owner_ = py::reinterpret_borrow<py::object>(source);
  }

  std::string_view view() const { return view_; }

 private:
  py::object owner_;
  std::string copy_;
  std::string_view view_;
};

// A path argument (str, bytes or os.PathLike): the str or bytes that
// os.fspath gives, which open() names in its errors, and the bytes that the
// operating system sees, as os.fsencode gives them.
struct PathArgument {
  explicit PathArgument(py::handle path)
      : name(py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()))) {
    if (!name) throw py::error_already_set();
    py::object encoded = name;
    if (PyUnicode_Check(name.ptr())) {
      encoded = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(name.ptr()));
      if (!encoded) throw py::error_already_set();
    }
    bytes.assign(PyBytes_AS_STRING(encoded.ptr()),
                 static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
  }

  py::object name;
  std::string bytes;
};

py::object steal(PyObject* object) {
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

// A parse failure raises ParseError; memory running out, MemoryError with
// the program's text.
template <typename Outcome>
[[noreturn]] void raiseFailure(const Outcome& outcome) {
  if (outcome.exitStatus != extract::kParseFailure) {
    PyErr_SetObject(PyExc_MemoryError, steal(textToPython(outcome.failureText)).ptr());
    throw py::error_already_set();
  }
  const extract::FirstParseError& first = outcome.firstError;
  const std::string& failureText = outcome.failureText;
  py::object error = py::reinterpret_borrow<py::object>(parseErrorType)(
      steal(textToPython(failureText)), steal(fileNameToPython(first.fileName)), first.line,
      first.column, steal(textToPython(first.message)), first.more);
  PyErr_SetObject(parseErrorType, error.ptr());
  throw py::error_already_set();
}

// As open() raises it: the subclass that the error number selects, with
// errno, strerror and the path as os.fspath gives it.
[[noreturn]] void raiseReadError(int errorNumber, py::handle path) {
  PyObject* error = PyObject_CallFunction(PyExc_OSError, "isO", errorNumber,
                                          std::strerror(errorNumber), path.ptr());
  if (error != nullptr) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
    Py_DECREF(error);
  }
  throw py::error_already_set();
}

py::object recordsOf(const extract::Description& description) {
  if (description.failed) raiseFailure(description);
  return steal(recordsToPython(description.records));
}

py::object describe(py::handle source, py::handle path) {
  SourceBytes bytes(source);
  const PathArgument name(path);
  extract::Description description;
  {
    py::gil_scoped_release released;
    description = extract::describeSource(bytes.view(), name.bytes);
  }
  return recordsOf(description);
}

// Below this a copy costs less than handing the GIL back and forth.
constexpr std::size_t kUnlockedCopyBytes = std::size_t{1} << 20;

py::object describeJSON(py::handle source, py::handle path) {
  SourceBytes bytes(source);
  const PathArgument name(path);
  extract::EncodedDescription encoded;
  bool ascii = false;
  {
    py::gil_scoped_release released;
    encoded = extract::encodeSource(bytes.view(), name.bytes);
    ascii = isAscii(encoded.document);
  }
  if (encoded.failed) raiseFailure(encoded);
  const std::string& document = encoded.document;
  if (!ascii || document.size() < kUnlockedCopyBytes) return steal(textToPython(document));
  // Only the allocation needs the interpreter: no other thread can see the
  // new string yet, so a long document is copied into it unlocked.
  py::object text = steal(PyUnicode_New(static_cast<Py_ssize_t>(document.size()), 127));
  void* data = PyUnicode_DATA(text.ptr());
  {
    py::gil_scoped_release released;
    std::memcpy(data, document.data(), document.size());
  }
  return text;
}

py::object describeFile(py::handle path) {
  const PathArgument name(path);
  extract::Description description;
  {
    py::gil_scoped_release released;
    description = extract::describeFile(name.bytes);
  }
  if (description.exitStatus == extract::kReadFailure) {
    raiseReadError(description.errorNumber, name.name);
  }
  return recordsOf(description);
}

}  // namespace
}  // namespace declsift::python

PYBIND11_MODULE(_declsift, module) {
  using namespace declsift::python;
  if (!prepareRecordConversion()) throw py::error_already_set();
  parseErrorType =
      py::object(py::module_::import("declsift._errors").attr("ParseError")).release().ptr();

  module.def("describe", &describe, py::arg("source"), py::arg("path") = "<input>",
             "describe(source, path='<input>') -> list[dict]\n\n"
             "The top-level declarations of the Go source `source` (bytes, or str\n"
             "encoded as UTF-8), named `path` in error positions and line\n"
             "directives: json.loads of what describe_json returns. Raises\n"
             "ParseError when the source does not parse. Runs without the GIL.");
  module.def("describe_json", &describeJSON, py::arg("source"), py::arg("path") = "<input>",
             "describe_json(source, path='<input>') -> str\n\n"
             "The document that the declsift program prints for the same bytes\n"
             "and path, without its line feed. Raises ParseError when the source\n"
             "does not parse. Runs without the GIL.");
  module.def("describe_file", &describeFile, py::arg("path"),
             "describe_file(path) -> list[dict]\n\n"
             "Reads the file at `path` (str, bytes or os.PathLike) whole and\n"
             "describes it. A read failure raises OSError as open() would, with\n"
             "errno, strerror and filename; a parse failure raises ParseError.\n"
             "Runs without the GIL.");
}
