#pragma once

// The output of a batch run: one JSON line per outcome, written in large
// chunks to a file descriptor.

#include <string>
#include <string_view>

#include "batch/ordered_run.h"

namespace declsift::batch {

// Appends the outcome's line and its line feed:
//   {"path":P,"status":0,"records":DOC}
//   {"path":P,"status":0,"file":FILE}      (the rich form)
//   {"path":P,"status":S,"error":TEXT}      (S other than 0)
// DOC is the outcome's document as it is, TEXT its failure text. When the
// path is not valid UTF-8 (so that P shows \ufffd in place of its bad
// bytes), "path_bytes" follows "path" with the path's bytes in base64.
void appendOutcomeLine(std::string& out, const FileOutcome& outcome);

// The standard base64 alphabet, padded with "=".
void appendBase64(std::string& out, std::string_view bytes);

// Writes lines to a file descriptor, gathered into chunks of about a
// megabyte; a large document goes out from where it is, without a copy.
// Each write holds the stop signals back on the calling thread until it is
// done (batch/stop_signals.h), so that in a program whose other threads
// block them, a signal that stops it leaves whole lines only.
class LineOutput {
 public:
  explicit LineOutput(int fd);
  ~LineOutput() = default;
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  // Adds the outcome's line; false once a write has failed.
  bool add(const FileOutcome& outcome);
  // Adds raw text, such as a path and its terminator, both or neither.
  bool add(std::string_view text, std::string_view terminator = {});
  // Writes out what is gathered; false once a write has failed.
  bool flush();
  // The error number of the failed write (EPIPE when the reader has gone),
  // 0 while none has failed.
  int errorNumber() const { return errorNumber_; }

 private:
  bool writeAll(std::string_view first, std::string_view second, std::string_view third);

  int fd_;
  std::string buffer_;
  int errorNumber_ = 0;
};

}  // namespace declsift::batch
