#include "syntax/token.h"

#include <array>

namespace declsift::syntax {
namespace {

struct TokenInfo {
  std::string_view spelling;
  int precedence;
  bool literal;
  bool keyword;
};

constexpr std::array kTokens = {
#define DECLSIFT_TOKEN(name, spelling, precedence) TokenInfo{spelling, precedence, false, false},
#define DECLSIFT_LITERAL(name, spelling) TokenInfo{spelling, 0, true, false},
#define DECLSIFT_KEYWORD(name, spelling) TokenInfo{spelling, 0, false, true},
#include "syntax/token_kinds.def"
};

const TokenInfo& info(TokenKind kind) { return kTokens[static_cast<std::size_t>(kind)]; }

struct Keyword {
  std::string_view word;
  TokenKind kind;
};

constexpr std::array kKeywords = {
#define DECLSIFT_KEYWORD(name, spelling) Keyword{spelling, TokenKind::name},
#include "syntax/token_kinds.def"
};

// Keywords bucketed by their first letter, so that an identifier is compared
// with at most a few candidates.
struct KeywordBuckets {
  std::array<std::array<std::uint8_t, 8>, 26> entries{};
  std::array<std::uint8_t, 26> counts{};
};

constexpr KeywordBuckets makeBuckets() {
  KeywordBuckets buckets;
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    auto letter = static_cast<std::size_t>(kKeywords[i].word[0] - 'a');
    buckets.entries[letter][buckets.counts[letter]++] = static_cast<std::uint8_t>(i);
  }
  return buckets;
}

constexpr KeywordBuckets kBuckets = makeBuckets();

}  // namespace

std::string_view spelling(TokenKind kind) { return info(kind).spelling; }
int precedence(TokenKind kind) { return info(kind).precedence; }
bool isLiteral(TokenKind kind) { return info(kind).literal; }
bool isKeyword(TokenKind kind) { return info(kind).keyword; }

TokenKind keywordOrIdentifier(std::string_view word) {
  if (word.size() < 2 || word.size() > 11 || word[0] < 'a' || word[0] > 'z') {
    return TokenKind::Identifier;
  }
  auto letter = static_cast<std::size_t>(word[0] - 'a');
  for (std::uint8_t i = 0; i < kBuckets.counts[letter]; ++i) {
    const Keyword& keyword = kKeywords[kBuckets.entries[letter][i]];
    if (keyword.word == word) return keyword.kind;
  }
  return TokenKind::Identifier;
}

}  // namespace declsift::syntax
