#pragma once

#include <cstddef>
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

inline constexpr std::uint8_t kPrecedences[] = {
#define DECLSIFT_TOKEN(name, spelling, precedence) precedence,
#include "syntax/token_kinds.def"
};

// Binary operator precedence, 1 (||) to 5 (* / ...); 0 for other tokens.
// Inline, as the expression parser asks for it after every operand.
inline int precedence(TokenKind kind) { return kPrecedences[static_cast<std::size_t>(kind)]; }

bool isLiteral(TokenKind kind);
bool isKeyword(TokenKind kind);

}  // namespace declsift::syntax
