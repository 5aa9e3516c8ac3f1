/*
 * Checks the name of a record form, and turns a rich document into Python objects by passing its
 * text to json.loads.
 */
#include "forms.h"

#include "arguments.h"
#include "python_text.h"

namespace declsift::python {

bool isRichForm(std::string_view form) {
  if (form == "rich") return true;
  if (form == "basic") return false;
  throw py::value_error("form must be 'basic' or 'rich', not '" + std::string(form) + "'");
}

py::object richFileToPython(const std::string& document) {
  return py::module_::import("json").attr("loads")(steal(textToPython(document)));
}

}  // namespace declsift::python
