#pragma once

#include <cstdint>
#include <string_view>

#include "source/position_table.h"
#include "syntax/error_list.h"
#include "syntax/token.h"

namespace declsift::syntax {

struct Token {
  TokenKind kind = TokenKind::Illegal;
  Offset offset = 0;
  // The token's bytes as the source holds them. For an automatic semicolon
  // "\n"; for an explicit one ";"; empty at the end of the file. For a
  // comment, the comment with its markers.
  std::string_view text;
  // Comments only: the offset of the comment's end once its carriage
  // returns are removed (see Comment::end).
  Offset commentEnd = 0;
};

// Splits Go source into tokens, inserting semicolons as Go does, and reports
// every lexical error to the error list. As it goes it records line starts
// and line directives in the position table. Comments are returned as
// tokens; an automatic semicolon after a line's last token comes after
// every comment that starts later on that line.
class Scanner {
 public:
  Scanner(std::string_view source, source::PositionTable& table, ErrorList& errors);

  Token next();

 private:
  // Implementation state lives in scanner.cpp.
  std::string_view source_;
  source::PositionTable& table_;
  ErrorList& errors_;
  Offset offset_ = 0;
  bool insertSemicolon_ = false;
};

}  // namespace declsift::syntax
