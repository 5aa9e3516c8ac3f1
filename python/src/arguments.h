#pragma once

// The arguments of the package's functions, as the library takes them.

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <vector>

namespace declsift::python {

namespace py = pybind11;

// The bytes of a source argument. Bytes and str are immutable, so their
// bytes are used in place while the GIL is released; any other buffer could
// change meanwhile and is copied.
class SourceBytes {
 public:
  explicit SourceBytes(py::handle source);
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
  explicit PathArgument(py::handle path);

  py::object name;
  std::string bytes;
};

// Every path of an iterable of path arguments (a single str, bytes or path
// object is refused: it would read as a list of one-letter paths).
std::vector<std::string> pathList(py::handle paths);

// Takes a new reference; throws the Python error when it is nullptr.
py::object steal(PyObject* object);

}  // namespace declsift::python
