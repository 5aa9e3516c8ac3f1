#pragma once

#include <string_view>
#include <vector>

#include "source/position_table.h"
#include "syntax/ast.h"
#include "syntax/error_list.h"

namespace declsift::syntax {

// Receives each top-level declaration as soon as it is parsed. The nodes
// are valid only during the call: the parser reuses their memory for the
// next declaration, so a file's tree never has to be held whole.
class DeclarationSink {
 public:
  virtual ~DeclarationSink() = default;
  virtual void declaration(const Decl& decl) = 0;
};

// What outlives the parse of a file besides the declarations.
struct ParsedFile {
  Offset packagePos = kNoPosition;  // the `package` keyword
  std::string_view packageName;
  std::vector<Comment> comments;          // every comment, in source order
  std::vector<CommentGroup> commentGroups;  // in source order
};

// How much of a function body the parse keeps. Its syntax is checked in
// full either way, with the same errors; only the nodes differ.
enum class Bodies {
  // Every node of every statement, for callers that read inside bodies.
  Built,
  // Only the body's braces: the nodes of each statement of a body are
  // built for the checks that read them and given back once the next
  // statement begins, so a body of any length costs the memory of its
  // largest statement. A body whose closing brace is missing keeps its last
  // statement, where the body then ends. A composite literal, in a body or
  // not, keeps its type and braces and none of its elements, each given
  // back once it is parsed, so a table costs the memory of its largest
  // element. What a declaration walk reads (signatures, types, names, ends,
  // the braces of a body or literal) is the same as with Built.
  BracesOnly,
};

struct ParseOptions {
  Bodies bodies = Bodies::Built;
};

// Parses `source` as one Go source file. Line starts and directives go into
// `table`, errors into `errors` under Go's collection policy (same-line
// discard, stop after more than ten, stop after a bad first token or
// package clause, nesting and scope depth limits). Declarations reach
// `sink` as they are parsed, also in a file that turns out to have errors:
// the caller must not use what it built from them unless `errors` stays
// empty. Deep nesting is safe: the parse runs on a stack large enough for
// the deepest nesting it accepts.
ParsedFile parseFile(std::string_view source, source::PositionTable& table, ErrorList& errors,
                     DeclarationSink& sink, ParseOptions options = {});

// A comment's text with its markers and with carriage returns removed as
// Go removes them (all of them in a line comment; in a block comment all
// but those that would join with the closing "*/").
std::string commentText(std::string_view source, const Comment& comment);

}  // namespace declsift::syntax
