#pragma once

// The library entry point: describes the top-level declarations of one Go
// source file held in memory. The command-line tool is a thin caller of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/go_decl.h"
#include "source/read_file.h"

namespace declsift::extract {

// The exit statuses of the programs, and the status of each described file.
enum ExitStatus : int {
  kSuccess = 0,
  kUsage = 1,
  kReadFailure = 2,
  kParseFailure = 3,
  // The output could not be written whole (a full disk, an I/O error).
  kWriteFailure = 4,
  // Memory ran out after the file was read; "describe PATH: cannot
  // allocate memory". Running out while reading is a kReadFailure.
  kOutOfMemory = 5,
};

// The first error of a failed parse, in position order, in its parts:
// failureText is rendered from them. Bindings report these rather than
// take the text apart, since a file name may hold ':' and a message may hold
// line feeds.
struct FirstParseError {
  std::string fileName;  // after line directives; may be empty
  std::int64_t line = 0;  // 0 when the position has no line
  std::int64_t column = 0;  // 0 when the position has no column
  std::string message;
  std::size_t more = 0;  // the number of further errors
};

// kOutOfMemory's failure text is these two pieces around the path. A
// program that cannot even build the text writes the pieces one by one.
inline constexpr std::string_view kOutOfMemoryTextBefore = "describe ";
inline constexpr std::string_view kOutOfMemoryTextAfter = ": cannot allocate memory";

// The outcome of describing one file: the records, or the failure.
struct Description {
  // kSuccess when the file parsed, kParseFailure when it did not,
  // kOutOfMemory when memory ran out on the way.
  int exitStatus = kSuccess;
  bool failed = false;
  // The error list text, without "ERR: ": the first error in position order
  // and, if there are more, " (and N more errors)".
  std::string failureText;
  // Set when the parse failed.
  FirstParseError firstError;
  // The error number behind a read failure (see describeFile), else 0.
  int errorNumber = 0;
  // The bytes read by describeFile.
  std::size_t sourceBytes = 0;
  // In source order, the package record first; empty when the parse failed.
  std::vector<GoDecl> records;
};

// Parses `source` as a Go file named `path` (the name used in error
// positions and as the base of relative line directive names) and
// describes its top-level declarations. Thread-compatible: calls on
// different threads share nothing. When memory runs out (the heap, or the
// stack for deep nesting), everything the call held is released before it
// returns kOutOfMemory; it throws std::bad_alloc only when not even the
// failure text can be built.
Description describeSource(std::string_view source, const std::string& path);

// The same outcome as the output document: on success `document` is
// encodeDecls of the records that describeSource gives, written without
// building them.
struct EncodedDescription {
  int exitStatus = kSuccess;
  bool failed = false;
  std::string failureText;
  FirstParseError firstError;  // set when the parse failed
  int errorNumber = 0;  // as in Description
  std::size_t sourceBytes = 0;
  std::string document;  // empty when the parse failed
};

EncodedDescription encodeSource(std::string_view source, const std::string& path);

// Reads the file at `path` whole and encodes it. A file that cannot be read
// fails with kReadFailure and "open PATH: REASON" or "read PATH: REASON",
// also when memory runs out while reading. This is the one read path of
// every program. `opening` says how the file is opened (see
// source::Opening): as named by default, or as a walk's entry. `stop`, if
// given, can give up a read that waits, as for a FIFO without a writer (see
// source::StopCheck).
EncodedDescription encodeFile(const std::string& path,
                              source::Opening opening = source::Opening::kAsNamed,
                              const source::StopCheck& stop = {});

// The same read, described as describeSource does.
Description describeFile(const std::string& path,
                         source::Opening opening = source::Opening::kAsNamed,
                         const source::StopCheck& stop = {});

}  // namespace declsift::extract
