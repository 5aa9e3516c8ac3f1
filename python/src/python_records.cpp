/*
 * Converts records into Python dicts through the C API, where nullptr with a pending Python
 * exception is the failure signal handed up from level to level. recordsToPython runs listOf over
 * the records, recordToPython builds each dict, and setMember stores one converted value at a
 * time. Keys and the usual type values are shared strings kept in two arrays, which
 * prepareRecordConversion must fill before the first conversion.
 */
#include "python_records.h"

#include <array>
#include <string>
#include <string_view>

#include "python_text.h"

namespace declsift::python {
namespace {

// The member names in document order; interned, so that every dict shares
// them and their hashes are computed once.
enum Member { kName, kType, kReceiver, kFullName, kFields, kMethods, kDocComment, kStartLine,
              kEndLine, kMemberCount };
// A Member value is the index here and in memberNames, so both lists must keep the same order:
// kReceiver is 2, and so is the place of "receiver".
constexpr std::array<const char*, kMemberCount> kMemberNames = {
    "name", "type", "receiver", "full_name", "fields", "methods", "doc_comment", "start_line",
    "end_line"};
std::array<PyObject*, kMemberCount> memberNames{};

// Every record's type is one of a few words: one shared string each.
constexpr std::array<std::string_view, 7> kTypeWords = {"package", "func",  "method", "struct",
                                                        "interface", "type", "var"};
std::array<PyObject*, kTypeWords.size()> typeWords{};

// Holds a new reference until it is handed on or the scope ends.
class Owned {
 public:
  explicit Owned(PyObject* object) : object_(object) {}
  // A copy would release the same reference a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // object_ is nullptr after release() or a failed creation, which Py_XDECREF accepts.
  ~Owned() { Py_XDECREF(object_); }
  PyObject* get() const { return object_; }
  PyObject* release() {
    PyObject* object = object_;
    object_ = nullptr;
    return object;
  }

 private:
  PyObject* object_;
};

// Gives a new reference either way: a shared word is counted up first, because setMember later
// releases the reference it was given. A type outside the list gets a string of its own.
PyObject* typeToPython(const std::string& type) {
  for (std::size_t i = 0; i < kTypeWords.size(); ++i) {
    if (type == kTypeWords[i]) {
      Py_INCREF(typeWords[i]);
      return typeWords[i];
    }
  }
  return textToPython(type);
}

// A list of each item converted; nullptr when any conversion failed.
template <typename Item, typename Convert>
PyObject* listOf(const std::vector<Item>& items, Convert convert) {
  Owned list(PyList_New(static_cast<Py_ssize_t>(items.size())));
  if (list.get() == nullptr) return nullptr;
  for (std::size_t i = 0; i < items.size(); ++i) {
    PyObject* item = convert(items[i]);
    // Returning here frees the list through Owned, together with the items stored so far; slots
    // not yet filled are NULL, which the list's deallocation allows.
    if (item == nullptr) return nullptr;
    // The macro takes over the reference to the item, so there is no Py_DECREF.
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
  }
  return list.release();
}

PyObject* listToPython(const std::vector<std::string>& texts) {
  return listOf(texts, [](const std::string& text) { return textToPython(text); });
}

// Stores a new reference `value` under `member`; false when either failed.
bool setMember(PyObject* dict, Member member, PyObject* value) {
  if (value == nullptr) return false;
  const int status = PyDict_SetItem(dict, memberNames[member], value);
  // PyDict_SetItem takes its own reference, so this one is released whether or not the store
  // succeeded.
  Py_DECREF(value);
  return status == 0;
}

PyObject* recordToPython(const extract::GoDecl& record) {
  Owned dict(PyDict_New());
  if (dict.get() == nullptr) return nullptr;
  PyObject* d = dict.get();
  // Dicts keep insertion order, so the order of these calls is the key order that callers see.
  if (!setMember(d, kName, textToPython(record.Name))) return nullptr;
  if (!setMember(d, kType, typeToPython(record.Type))) return nullptr;
  // The conversion runs only for a member that is present. When it fails, the return drops the
  // half-built dict through Owned.
  if (!record.Receiver.empty() && !setMember(d, kReceiver, textToPython(record.Receiver))) {
    return nullptr;
  }
  if (!record.FullName.empty() && !setMember(d, kFullName, textToPython(record.FullName))) {
    return nullptr;
  }
  if (!record.Fields.empty() && !setMember(d, kFields, listToPython(record.Fields))) {
    return nullptr;
  }
  if (!record.Methods.empty() && !setMember(d, kMethods, listToPython(record.Methods))) {
    return nullptr;
  }
  if (!record.DocComment.empty() &&
      !setMember(d, kDocComment, textToPython(record.DocComment))) {
    return nullptr;
  }
  if (!setMember(d, kStartLine, PyLong_FromLongLong(record.StartLine))) return nullptr;
  if (!setMember(d, kEndLine, PyLong_FromLongLong(record.EndLine))) return nullptr;
  return dict.release();
}

}  // namespace

bool prepareRecordConversion() {
  for (std::size_t i = 0; i < kMemberNames.size(); ++i) {
    memberNames[i] = PyUnicode_InternFromString(kMemberNames[i]);
    if (memberNames[i] == nullptr) return false;
  }
  for (std::size_t i = 0; i < kTypeWords.size(); ++i) {
    // A string_view promises no terminating NUL, which the C function needs, hence the
    // std::string.
    typeWords[i] = PyUnicode_InternFromString(std::string(kTypeWords[i]).c_str());
    if (typeWords[i] == nullptr) return false;
  }
  return true;
}

PyObject* recordsToPython(const std::vector<extract::GoDecl>& records) {
  return listOf(records, recordToPython);
}

}  // namespace declsift::python
