#include "syntax/token.h"

#include <array>

namespace declsift::syntax {
namespace {

struct TokenInfo {
  std::string_view spelling;
  bool literal;
  bool keyword;
};

constexpr std::array kTokens = {
#define DECLSIFT_TOKEN(name, spelling, precedence) TokenInfo{spelling, false, false},
#define DECLSIFT_LITERAL(name, spelling) TokenInfo{spelling, true, false},
#define DECLSIFT_KEYWORD(name, spelling) TokenInfo{spelling, false, true},
#include "syntax/token_kinds.def"
};

const TokenInfo& info(TokenKind kind) { return kTokens[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view spelling(TokenKind kind) { return info(kind).spelling; }
bool isLiteral(TokenKind kind) { return info(kind).literal; }
bool isKeyword(TokenKind kind) { return info(kind).keyword; }

}  // namespace declsift::syntax
