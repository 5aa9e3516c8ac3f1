#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "syntax/token.h"

// The keyword lookup that the scanner makes for every identifier, inline so
// that it costs a table probe and a short comparison.
namespace declsift::syntax {
namespace keywords {

struct Keyword {
  std::string_view word;
  TokenKind kind;
};

inline constexpr std::array kKeywords = {
#define DECLSIFT_KEYWORD(name, spelling) Keyword{spelling, TokenKind::name},
#include "syntax/token_kinds.def"
};

// A hash of a word's first two bytes and its length, chosen to be free of
// collisions among the keywords (the table below checks it), so that an
// identifier is compared with one keyword at most.
inline constexpr std::size_t kSlots = 64;

constexpr std::size_t hash(std::string_view word) {
  return (static_cast<unsigned char>(word[0]) + static_cast<unsigned char>(word[1]) * 4 +
          word.size() * 6) %
         kSlots;
}

struct Table {
  // 1 + the index into kKeywords of the keyword with that hash; 0 for none.
  std::array<std::uint8_t, kSlots> slots{};
  std::size_t shortest = ~std::size_t{0};
  std::size_t longest = 0;
  bool collisionFree = true;
};

constexpr Table makeTable() {
  Table table;
  for (std::size_t i = 0; i < kKeywords.size(); ++i) {
    std::string_view word = kKeywords[i].word;
    std::uint8_t& slot = table.slots[hash(word)];
    if (slot != 0) table.collisionFree = false;
    slot = static_cast<std::uint8_t>(i + 1);
    table.shortest = std::min(table.shortest, word.size());
    table.longest = std::max(table.longest, word.size());
  }
  return table;
}

inline constexpr Table kTable = makeTable();
static_assert(kTable.collisionFree, "the keyword hash must tell every keyword apart");
static_assert(kTable.shortest >= 2, "the keyword hash reads two bytes");

constexpr bool allLowerCase() {
  for (const Keyword& keyword : kKeywords) {
    for (char c : keyword.word) {
      if (c < 'a' || c > 'z') return false;
    }
  }
  return true;
}
static_assert(allLowerCase(), "keywordOrIdentifier passes words that begin below 'a'");

}  // namespace keywords

// The keyword spelt `word`, or Identifier.
inline TokenKind keywordOrIdentifier(std::string_view word) {
  using namespace keywords;
  if (word.size() < kTable.shortest || word.size() > kTable.longest) return TokenKind::Identifier;
  // Every keyword is lower case: a word that begins otherwise, such as an
  // exported name, is passed on its first byte.
  if (word[0] < 'a') return TokenKind::Identifier;
  std::uint8_t slot = kTable.slots[hash(word)];
  if (slot == 0) return TokenKind::Identifier;
  // A loop, as the words are too short to be worth a call of memcmp.
  const Keyword& keyword = kKeywords[slot - 1];
  if (keyword.word.size() != word.size()) return TokenKind::Identifier;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (keyword.word[i] != word[i]) return TokenKind::Identifier;
  }
  return keyword.kind;
}

}  // namespace declsift::syntax
