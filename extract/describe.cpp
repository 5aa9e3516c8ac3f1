#include "extract/describe.h"

#include <new>

#include "extract/decl_walk.h"
#include "extract/doc_comment.h"
#include "source/read_file.h"
#include "syntax/parser.h"

namespace declsift::extract {
namespace {

// Parses the file and, unless it failed, hands its documentation, its
// package record (if any) and the walk to `finish`. What the walk gathered
// from a failed parse is dropped unused.
template <typename Outcome, typename Finish>
Outcome describe(std::string_view source, const std::string& path, Finish finish) {
  source::PositionTable table(path, static_cast<source::Offset>(source.size()));
  syntax::ErrorList errors(table);
  DeclarationWalk walk;
  syntax::ParsedFile file = syntax::parseFile(source, table, errors, walk);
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
  DocumentationIndex documentation({source, file.comments, file.commentGroups}, table);
  std::vector<GoDecl> leading;
  appendPackageRecord(leading, documentation, file.packagePos);
  finish(outcome, documentation, table, leading, walk);
  return outcome;
}

// describe, with running out of memory as an outcome. By the time the
// exception arrives here, whatever the parse and the walk held has been
// given back, so the failure text has room to be built.
template <typename Outcome, typename Finish>
Outcome describeOrReportOutOfMemory(std::string_view source, const std::string& path,
                                    Finish finish) {
  try {
    return describe<Outcome>(source, path, finish);
  } catch (const std::bad_alloc&) {
    Outcome outcome;
    outcome.exitStatus = kOutOfMemory;
    outcome.failed = true;
    outcome.failureText.append(kOutOfMemoryTextBefore).append(path).append(kOutOfMemoryTextAfter);
    return outcome;
  }
}

}  // namespace

Description describeSource(std::string_view source, const std::string& path) {
  return describeOrReportOutOfMemory<Description>(
      source, path,
      [](Description& description, DocumentationIndex& documentation,
         const source::PositionTable& table, std::vector<GoDecl>& leading,
         DeclarationWalk& walk) {
        description.records = std::move(leading);
        walk.appendRecords(documentation, table, description.records);
      });
}

EncodedDescription encodeSource(std::string_view source, const std::string& path) {
  return describeOrReportOutOfMemory<EncodedDescription>(
      source, path,
      [](EncodedDescription& encoded, DocumentationIndex& documentation,
         const source::PositionTable& table, std::vector<GoDecl>& leading,
         DeclarationWalk& walk) {
        encoded.document = walk.encodeRecords(documentation, table, leading);
      });
}

namespace {

// Reads the file through the one read path and hands its bytes to `describe`.
template <typename Outcome, typename Describe>
Outcome readAndDescribe(const std::string& path, source::Opening opening, Describe describe) {
  source::FileContents file = source::readWholeFile(path, opening);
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

}  // namespace

EncodedDescription encodeFile(const std::string& path, source::Opening opening) {
  return readAndDescribe<EncodedDescription>(path, opening, encodeSource);
}

Description describeFile(const std::string& path, source::Opening opening) {
  return readAndDescribe<Description>(path, opening, describeSource);
}

}  // namespace declsift::extract
