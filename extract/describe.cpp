#include "extract/describe.h"

#include "extract/decl_walk.h"
#include "extract/doc_comment.h"
#include "syntax/parser.h"

namespace declsift::extract {

Description describeSource(std::string_view source, const std::string& path) {
  source::PositionTable table(path, static_cast<source::Offset>(source.size()));
  syntax::ErrorList errors(table);
  DeclarationWalk walk;
  syntax::ParsedFile file = syntax::parseFile(source, table, errors, walk);
  Description description;
  if (!errors.empty()) {
    // What the walk gathered from a failed parse is dropped unused.
    description.exitStatus = 3;
    description.failed = true;
    description.failureText = errors.render();
    return description;
  }
  DocumentationIndex documentation({source, file.comments, file.commentGroups}, table);
  appendPackageRecord(description.records, documentation, file.packagePos);
  walk.appendRecords(documentation, table, description.records);
  return description;
}

}  // namespace declsift::extract
