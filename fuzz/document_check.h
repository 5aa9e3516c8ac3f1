#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace declsift::fuzz {

// What a document may be checked against beyond its form.
struct DocumentExpectations {
  // Without line directives every line is a physical one: records then
  // begin on or after the line of the record before them, end on or after
  // the line they begin on, and lie within the file's `physicalLines`.
  bool physicalLines = false;
  std::int64_t lineCount = 0;
};

// Empty when `document` is a possible output of encodeDecls: a compact
// JSON array of record objects with their members in the fixed order, the
// empty ones left out, strings escaped exactly as the writer escapes them,
// and each kind carrying only what it may. Otherwise a description of the
// first fault with its byte offset.
std::string documentFault(std::string_view document, const DocumentExpectations& expectations);

}  // namespace declsift::fuzz
