// declsift._declsift: the library's entry points for Python. Arguments,
// exceptions and the module itself go through pybind11; the results are
// built with the C API (python_records.cpp). Every parse and every read runs
// with the GIL released (released_gil.h).

#include <pybind11/pybind11.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <declsift/declsift.h>

#include "arguments.h"
#include "batch_iterators.h"
#include "failures.h"
#include "forms.h"
#include "python_records.h"
#include "python_text.h"
#include "released_gil.h"

namespace declsift::python {
namespace {

template <typename Outcome>
[[noreturn]] void raiseFailure(const Outcome& outcome, const PathArgument& path) {
  raise(failureError(outcome.exitStatus, outcome.failureText, outcome.errorNumber,
                     outcome.firstError, path.name));
}

py::object recordsOf(const extract::Description& description, const PathArgument& path) {
  if (description.failed) raiseFailure(description, path);
  return describedResult(recordsToPython(description.records), path.bytes);
}

py::object richFileOf(const extract::EncodedRichDescription& encoded, const PathArgument& path) {
  if (encoded.failed) raiseFailure(encoded, path);
  return richFileToPython(encoded.document);
}

py::object describe(py::handle source, py::handle path, std::string_view form) {
  SourceBytes bytes(source);
  const PathArgument name(path);
  if (isRichForm(form)) {
    extract::EncodedRichDescription encoded;
    {
      ReleasedGil released;
      encoded = extract::encodeRichSource(bytes.view(), name.bytes);
    }
    return richFileOf(encoded, name);
  }
  extract::Description description;
  {
    ReleasedGil released;
    description = extract::describeSource(bytes.view(), name.bytes);
  }
  return recordsOf(description, name);
}

// Below this a copy costs less than handing the GIL back and forth.
constexpr std::size_t kUnlockedCopyBytes = std::size_t{1} << 20;

// The document that `encode` makes of the source, as a str.
template <typename Encoded, typename Encode>
py::object documentOf(py::handle source, py::handle path, Encode encode) {
  SourceBytes bytes(source);
  const PathArgument name(path);
  Encoded encoded;
  bool ascii = false;
  {
    ReleasedGil released;
    encoded = encode(bytes.view(), name.bytes);
    ascii = isAscii(encoded.document);
  }
  if (encoded.failed) raiseFailure(encoded, name);
  const std::string& document = encoded.document;
  if (!ascii || document.size() < kUnlockedCopyBytes) {
    return describedResult(textToPython(document), name.bytes);
  }
  // Only the allocation needs the interpreter: no other thread can see the
  // new string yet, so a long document is copied into it unlocked.
  py::object text = describedResult(
      PyUnicode_New(static_cast<Py_ssize_t>(document.size()), 127), name.bytes);
  void* data = PyUnicode_DATA(text.ptr());
  {
    ReleasedGil released;
    std::memcpy(data, document.data(), document.size());
  }
  return text;
}

py::object describeJSON(py::handle source, py::handle path, std::string_view form) {
  if (isRichForm(form)) {
    return documentOf<extract::EncodedRichDescription>(source, path, extract::encodeRichSource);
  }
  return documentOf<extract::EncodedDescription>(source, path, extract::encodeSource);
}

// Asked while a read waits (a FIFO without a writer, a terminal) or when a
// signal interrupts it: runs the Python handlers of the signals that have
// come, as Python's own reads do. One that raises, as Ctrl-C's
// KeyboardInterrupt does, gives the read up, its exception left set on this
// thread for the call to raise.
source::StopCheck signalHandlerRaised(ReleasedGil& released) {
  return [&released] { return released.withGil(PyErr_CheckSignals) != 0; };
}

py::object describeFile(py::handle path, std::string_view form) {
  const OpenedPathArgument name(path);
  if (isRichForm(form)) {
    extract::EncodedRichDescription encoded;
    {
      ReleasedGil released;
      encoded = extract::encodeRichFile(name.bytes, source::Opening::kAsNamed,
                                        signalHandlerRaised(released));
    }
    if (PyErr_Occurred() != nullptr) throw py::error_already_set();
    return richFileOf(encoded, name);
  }
  extract::Description description;
  {
    ReleasedGil released;
    description = extract::describeFile(name.bytes, source::Opening::kAsNamed,
                                        signalHandlerRaised(released));
  }
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  return recordsOf(description, name);
}

}  // namespace
}  // namespace declsift::python

PYBIND11_MODULE(_declsift, module) {
  using namespace declsift::python;
  if (!prepareRecordConversion()) throw py::error_already_set();
  translateMemoryFailures();
  setParseErrorType(py::module_::import("declsift._errors").attr("ParseError"));

  // The functions' signatures and documentation are those of their
  // callers in declsift/_functions.py.
  module.def("describe", &describe, py::arg("source"), py::arg("path") = "<input>",
             py::kw_only(), py::arg("form") = "basic");
  module.def("describe_json", &describeJSON, py::arg("source"), py::arg("path") = "<input>",
             py::kw_only(), py::arg("form") = "basic");
  module.def("describe_file", &describeFile, py::arg("path"), py::kw_only(),
             py::arg("form") = "basic");
  defineBatchIterators(module);
  // The project's version, which the build passes on.
  module.attr("__version__") = DECLSIFT_VERSION;
}
