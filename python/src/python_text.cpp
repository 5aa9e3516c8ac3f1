#include "python_text.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <declsift/declsift.h>

namespace declsift::python {

bool isAscii(std::string_view text) {
  const char* data = text.data();
  std::size_t size = text.size();
  std::size_t i = 0;
  // Eight bytes at a time: the texts are mostly ASCII, and a document may
  // be many megabytes long.
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, sizeof word);
    if (word & 0x8080808080808080u) return false;
  }
  for (; i < size; ++i) {
    if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
  }
  return true;
}

PyObject* textToPython(std::string_view text) {
  if (isAscii(text)) {
    PyObject* string = PyUnicode_New(static_cast<Py_ssize_t>(text.size()), 127);
    if (string != nullptr) std::memcpy(PyUnicode_DATA(string), text.data(), text.size());
    return string;
  }
  PyObject* string =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
  if (string != nullptr || !PyErr_ExceptionMatches(PyExc_UnicodeDecodeError)) return string;
  // Python's own replacement covers a cut-short sequence with one U+FFFD;
  // the document has one for each of its bytes.
  PyErr_Clear();
  const std::string wellFormed = extract::wellFormedUTF8(text);
  return PyUnicode_DecodeUTF8(wellFormed.data(), static_cast<Py_ssize_t>(wellFormed.size()),
                              nullptr);
}

PyObject* fileNameToPython(std::string_view name) {
  return PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
}

}  // namespace declsift::python
