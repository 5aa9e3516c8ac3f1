#pragma once

// The steps that every form of description shares: the parse with a walk
// of the form's own, the failure texts, running out of memory, and the one
// read path. An outcome type has the members of EncodedDescription's
// failure part (exitStatus, failed, failureText, firstError, errorNumber,
// sourceBytes).

#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "extract/describe.h"
#include "source/read_file.h"
#include "syntax/parser.h"

namespace declsift::extract {

// The parse of every public call: no form reads inside a function body
// but its braces, so bodies are checked for their errors only.
inline constexpr syntax::ParseOptions kRecordParse{syntax::Bodies::BracesOnly};

}  // namespace declsift::extract

namespace declsift::extract::steps {

// Parses the file with `options` and a fresh `Walk` as the declaration
// sink and, unless the parse failed, hands the parsed file and the walk to
// `finish`. What the walk gathered from a failed parse is dropped unused.
template <typename Outcome, typename Walk, typename Finish>
Outcome describe(std::string_view source, const std::string& path, syntax::ParseOptions options,
                 Finish finish) {
  source::PositionTable table(path, static_cast<source::Offset>(source.size()));
  syntax::ErrorList errors(table);
  // A walk that finds lines as it goes is given the table: by the time the
  // parser hands over a declaration, the scanner has recorded every line
  // start and directive up to its end.
  Walk walk = [&] {
    if constexpr (std::is_constructible_v<Walk, const source::PositionTable&>) {
      return Walk(table);
    } else {
      return Walk();
    }
  }();
  syntax::ParsedFile file = syntax::parseFile(source, table, errors, walk, options);
  Outcome outcome;
  if (!errors.empty()) {
    outcome.exitStatus = kParseFailure;
    outcome.failed = true;
    outcome.failureText = errors.render();
    const source::ReportedPosition& position = errors.firstPosition();
    outcome.firstError = {position.fileName, position.line, position.column,
                          errors.firstMessage(), errors.size() - 1};
    return outcome;
  }
  finish(outcome, file, table, walk);
  return outcome;
}

// describe, with running out of memory as an outcome. By the time the
// exception arrives here, whatever the parse and the walk held has been
// given back, so the failure text has room to be built.
template <typename Outcome, typename Walk, typename Finish>
Outcome describeOrReportOutOfMemory(std::string_view source, const std::string& path,
                                    syntax::ParseOptions options, Finish finish) {
  try {
    return describe<Outcome, Walk>(source, path, options, finish);
  } catch (const std::bad_alloc&) {
    Outcome outcome;
    outcome.exitStatus = kOutOfMemory;
    outcome.failed = true;
    outcome.failureText.append(kOutOfMemoryTextBefore).append(path).append(kOutOfMemoryTextAfter);
    return outcome;
  }
}

// Reads the file through the one read path, opened as `opening` says and
// given up when `stop` says so, and hands its bytes to `describe`.
template <typename Outcome, typename Describe>
Outcome readAndDescribe(const std::string& path, source::Opening opening,
                        const source::StopCheck& stop, Describe describe) {
  source::FileContents file = source::readWholeFile(path, opening, stop);
  if (!file.ok) {
    Outcome unread;
    unread.exitStatus = kReadFailure;
    unread.failed = true;
    unread.failureText = std::move(file.failure);
    unread.errorNumber = file.errorNumber;
    return unread;
  }
  Outcome described = describe(file.bytes(), path);
  described.sourceBytes = file.size;
  return described;
}

}  // namespace declsift::extract::steps
