#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extract/go_decl.h"

namespace declsift::extract {

// The output document: a compact JSON array with one object per record, in
// list order, empty texts and lists left out. Never fails.
std::string encodeDecls(const std::vector<GoDecl>& records);

// A record as the document shows it, for callers that hold its texts
// elsewhere than in a GoDecl. The views must stay valid while it is added.
struct RecordView {
  std::string_view name;
  std::string_view type;
  std::string_view receiver;
  std::string_view fullName;
  std::span<const std::string_view> fields;
  std::span<const std::string_view> methods;
  std::string_view docComment;
  std::int64_t startLine = 0;
  std::int64_t endLine = 0;
};

// Builds the document one record at a time; adding the records of a list
// in order gives encodeDecls of that list.
class DocumentWriter {
 public:
  // A generous guess at the size of a record's object. The sum over the
  // records, given to the constructor, lets the document grow with few
  // reallocations.
  static std::size_t estimatedSize(const RecordView& record);
  static std::size_t estimatedSize(const GoDecl& record);

  explicit DocumentWriter(std::size_t sizeHint);

  void add(const RecordView& record);
  void add(const GoDecl& record);

  // The document; the writer must not be used afterwards.
  std::string finish();

 private:
  std::string out_;
  bool empty_ = true;
  // The views of a GoDecl's lists.
  std::vector<std::string_view> fields_;
  std::vector<std::string_view> methods_;
};

// Appends `text` as a quoted JSON string. Besides the mandatory escapes it
// escapes &, <, > and U+2028/U+2029, and writes \ufffd for every byte that
// does not begin a well-formed UTF-8 sequence.
void appendJSONString(std::string& out, std::string_view text);

// The text that a JSON reader gets back from appendJSONString(text): the
// same bytes, except that every byte that does not begin a well-formed UTF-8
// sequence becomes U+FFFD. For bindings that hand the texts over as strings
// of their language rather than as a document.
std::string wellFormedUTF8(std::string_view text);

}  // namespace declsift::extract
