#pragma once

#include <cstdint>
#include <string_view>

#include "source/position_table.h"

namespace declsift::syntax {

using source::Offset;

enum class TokenKind : std::uint8_t {
#define DECLSIFT_TOKEN(name, spelling, precedence) name,
#include "syntax/token_kinds.def"
};

// The text that messages print for a token kind: the operator or keyword
// itself, or a category name such as "IDENT" or "EOF".
std::string_view spelling(TokenKind kind);

// Binary operator precedence, 1 (||) to 5 (* / ...); 0 for other tokens.
int precedence(TokenKind kind);

bool isLiteral(TokenKind kind);
bool isKeyword(TokenKind kind);

// The keyword spelt `word`, or Identifier.
TokenKind keywordOrIdentifier(std::string_view word);

}  // namespace declsift::syntax
