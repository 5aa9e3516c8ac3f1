/*
 * Builds the list of record dicts with pybind11's own objects, leaving out optional members that
 * are empty.
 */
#include <pybind11/pybind11.h>

#include <declsift/declsift.h>

namespace py = pybind11;

namespace declsift::python {

py::list recordsToPybind11(const std::vector<extract::GoDecl>& records) {
  py::list list(records.size());
  // Passing the size keeps a text whole even when it holds a NUL byte.
  auto text = [](const std::string& s) { return py::str(s.data(), s.size()); };
  auto texts = [&](const std::vector<std::string>& v) {
    py::list l(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) l[i] = text(v[i]);
    return l;
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    const extract::GoDecl& r = records[i];
    py::dict d;
    d["name"] = text(r.Name);
    d["type"] = text(r.Type);
    // An empty optional member gets no key at all, rather than an empty value; name, type and the
    // two line numbers are set for every record.
    if (!r.Receiver.empty()) d["receiver"] = text(r.Receiver);
    if (!r.FullName.empty()) d["full_name"] = text(r.FullName);
    if (!r.Fields.empty()) d["fields"] = texts(r.Fields);
    if (!r.Methods.empty()) d["methods"] = texts(r.Methods);
    if (!r.DocComment.empty()) d["doc_comment"] = text(r.DocComment);
    d["start_line"] = r.StartLine;
    d["end_line"] = r.EndLine;
    list[i] = std::move(d);
  }
  return list;
}

}  // namespace declsift::python
