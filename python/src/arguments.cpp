/*
 * Turns Python arguments into C++ values and raises a Python exception for those that do not fit.
 * The code calls CPython directly, so it must run with the GIL held. pathList builds an
 * OpenedPathArgument for an item, which first converts it through PathArgument and then refuses
 * NUL bytes.
 */
#include "arguments.h"

#include "batch/ordered_run.h"

namespace declsift::python {

SourceBytes::SourceBytes(py::handle source) {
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
    // buffer.buf is valid until the release, so the bytes are copied first and view_ then points
    // into copy_.
    copy_.assign(static_cast<const char*>(buffer.buf), static_cast<std::size_t>(buffer.len));
    PyBuffer_Release(&buffer);
    view_ = copy_;
  } else {
    throw py::type_error("source must be bytes or str, not " +
                         std::string(Py_TYPE(source.ptr())->tp_name));
  }
  // For bytes and str, view_ points into memory owned by the Python object, so this reference must
  // last as long as the view.
  owner_ = py::reinterpret_borrow<py::object>(source);
}

PathArgument::PathArgument(py::handle path) : name(steal(PyOS_FSPath(path.ptr()))) {
  // name is a str or bytes here; bytes are taken as they are, and a str goes through the file
  // system encoding.
  py::object encoded = name;
  if (PyUnicode_Check(name.ptr())) encoded = steal(PyUnicode_EncodeFSDefault(name.ptr()));
  bytes.assign(PyBytes_AS_STRING(encoded.ptr()),
               static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
}

OpenedPathArgument::OpenedPathArgument(py::handle path) : PathArgument(path) {
  if (bytes.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
}

std::vector<std::string> pathList(py::handle paths) {
  if (PyUnicode_Check(paths.ptr()) || PyBytes_Check(paths.ptr()) ||
      PyObject_HasAttrString(paths.ptr(), "__fspath__")) {
    throw py::type_error("paths must be an iterable of paths, not a single path");
  }
  std::vector<std::string> list;
  for (py::handle path : py::iter(paths)) list.push_back(OpenedPathArgument(path).bytes);
  return list;
}

unsigned jobsArgument(py::handle jobs) {
  if (jobs.is_none()) return 0;
  // bool is a subclass of int and would pass PyIndex_Check.
  if (PyBool_Check(jobs.ptr()) || !PyIndex_Check(jobs.ptr())) {
    throw py::type_error("jobs must be an int or None, not " +
                         std::string(Py_TYPE(jobs.ptr())->tp_name));
  }
  const py::object number = steal(PyNumber_Index(jobs.ptr()));
  int overflow = 0;
  const long long count = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
  // -1 can be a real value, so the error indicator decides. An overflow sets no exception and is
  // told by the flag below; a plain -1 goes on to the range error.
  if (count == -1 && PyErr_Occurred() != nullptr) throw py::error_already_set();
  const std::string range = "jobs must be from 1 to " + std::to_string(batch::kMostJobs);
  if (overflow != 0) throw py::value_error(range);
  if (count < 1 || count > batch::kMostJobs) {
    throw py::value_error(range + ", not " + std::to_string(count));
  }
  return static_cast<unsigned>(count);
}

py::object steal(PyObject* object) {
  if (object == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

}  // namespace declsift::python
