#pragma once

// The record forms that the functions take as form=: "basic", the default
// form's records, or "rich", one FILE object per file.

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace declsift::python {

namespace py = pybind11;

// Whether `form` names the rich form; ValueError for anything but "basic"
// and "rich".
bool isRichForm(std::string_view form);

// FILE as a dict: json.loads of its document, so that the dict and
// describe_json's text never differ.
py::object richFileToPython(const std::string& document);

}  // namespace declsift::python
