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

// A path argument that names a file or directory to open. A NUL byte would
// end the name that the operating system sees, and another file would be
// read under this one's name: it is refused with ValueError, as open()
// refuses it.
struct OpenedPathArgument : PathArgument {
  explicit OpenedPathArgument(py::handle path);
};

// Every path of an iterable of path arguments to open (a single str, bytes
// or path object is refused: it would read as a list of one-letter paths).
std::vector<std::string> pathList(py::handle paths);

// A run's `jobs` argument: 0 (the default) for None, else an int from 1 to
// batch::kMostJobs as declsift-batch's -j takes it. Anything else that is
// not an integer raises TypeError; so does a bool, which as a number of
// threads can only be a slip. An int out of range raises ValueError.
unsigned jobsArgument(py::handle jobs);

// Takes a new reference; throws the Python error when it is nullptr.
py::object steal(PyObject* object);

}  // namespace declsift::python
