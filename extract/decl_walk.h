#pragma once

#include <vector>

#include "extract/doc_comment.h"
#include "extract/go_decl.h"
#include "source/position_table.h"
#include "syntax/parser.h"

namespace declsift::extract {

// Turns each top-level declaration into records while its nodes are alive.
// Lines and documentation need the whole file's line table and comments,
// so the records keep offsets until appendRecords resolves them.
class DeclarationWalk final : public syntax::DeclarationSink {
 public:
  void declaration(const syntax::Decl& decl) override;

  // Only for a parse that reported no error: appends the records in source
  // order, with their lines and documentation.
  void appendRecords(DocumentationIndex& documentation, const source::PositionTable& table,
                     std::vector<GoDecl>& records);

 private:
  // Where a record's documentation and lines come from. A variable's end is
  // just after its name, always on the line of the name: an identifier holds
  // no line feed and no line directive can take effect inside it. So for a
  // variable `end` is unset and the start line serves for both.
  struct Placement {
    source::Offset anchor;  // where the documentation is looked up from
    source::Offset start;
    source::Offset end;
    bool endOnStartLine;
  };

  void functionDeclaration(const syntax::FuncDecl& function);
  void generalDeclaration(const syntax::GenDecl& general);
  void add(GoDecl record, Placement placement);

  // Parallel lists: records_[i] is placed by placements_[i]. The records are
  // made in their final form, so that resolving them moves nothing.
  std::vector<GoDecl> records_;
  std::vector<Placement> placements_;
};

}  // namespace declsift::extract
