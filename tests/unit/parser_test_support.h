#pragma once

// Runs the parser over a source text named "a.go" and keeps what the tests
// look at: the error text, the comments, and whatever a test extracts from
// each declaration while its nodes are alive.

#include <functional>
#include <string>
#include <utility>

#include "source/position_table.h"
#include "syntax/ast.h"
#include "syntax/error_list.h"
#include "syntax/parser.h"

namespace declsift::syntax::testing {

class ParseRun : private DeclarationSink {
 public:
  using DeclHook = std::function<void(const Decl&)>;

  explicit ParseRun(std::string text, DeclHook hook = {})
      : source(std::move(text)),
        table("a.go", static_cast<Offset>(source.size())),
        errors(table),
        hook_(std::move(hook)) {
    file = parseFile(source, table, errors, *this);
  }

  // "" when the file parsed, else the error text as the tool prints it
  // after "ERR: ".
  std::string error() const { return errors.render(); }

  std::string source;
  source::PositionTable table;
  ErrorList errors;
  ParsedFile file;
  int declarations = 0;

 private:
  void declaration(const Decl& decl) override {
    ++declarations;
    if (hook_) hook_(decl);
  }

  DeclHook hook_;
};

inline std::string repeat(std::string_view piece, int times) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace declsift::syntax::testing
