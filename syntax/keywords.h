#pragma once

#include <emmintrin.h>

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

constexpr std::size_t hash(unsigned char first, unsigned char second, std::size_t length) {
  return (first + second * 4 + length * 6) % kSlots;
}

// A keyword's bytes, padded with NUL to sixteen so that a word can be
// compared with it by one vector compare.
inline constexpr std::size_t kPadded = 16;

struct Slot {
  alignas(16) std::array<char, kPadded> bytes{};
  std::uint8_t length = 0;  // 0 for a slot that holds no keyword
  TokenKind kind = TokenKind::Identifier;
};

struct Table {
  std::array<Slot, kSlots> slots{};
  std::size_t shortest = ~std::size_t{0};
  std::size_t longest = 0;
  bool collisionFree = true;
};

constexpr Table makeTable() {
  Table table;
  for (const Keyword& keyword : kKeywords) {
    std::string_view word = keyword.word;
    Slot& slot = table.slots[hash(static_cast<unsigned char>(word[0]),
                                  static_cast<unsigned char>(word[1]), word.size())];
    if (slot.length != 0) table.collisionFree = false;
    std::copy(word.begin(), word.end(), slot.bytes.begin());
    slot.length = static_cast<std::uint8_t>(word.size());
    slot.kind = keyword.kind;
    table.shortest = std::min(table.shortest, word.size());
    table.longest = std::max(table.longest, word.size());
  }
  return table;
}

inline constexpr Table kTable = makeTable();
static_assert(kTable.collisionFree, "the keyword hash must tell every keyword apart");
static_assert(kTable.shortest >= 2, "the keyword hash reads two bytes");
static_assert(kTable.longest < kPadded, "keywords are compared sixteen bytes at a time");

constexpr bool allLowerCase() {
  for (const Keyword& keyword : kKeywords) {
    for (char c : keyword.word) {
      if (c < 'a' || c > 'z') return false;
    }
  }
  return true;
}
static_assert(allLowerCase(), "candidate() passes words that begin below 'a'");

// The only keyword that the word of `length` bytes at `word` may be, or
// nullptr when it can be none.
inline const Slot* candidate(const char* word, std::size_t length) {
  if (length < kTable.shortest || length > kTable.longest) return nullptr;
  // Every keyword is lower case: a word that begins otherwise, such as an
  // exported name, is passed on its first byte.
  if (word[0] < 'a') return nullptr;
  const Slot& slot = kTable.slots[hash(static_cast<unsigned char>(word[0]),
                                       static_cast<unsigned char>(word[1]), length)];
  return slot.length == length ? &slot : nullptr;
}

}  // namespace keywords

// The keyword spelt `word`, or Identifier.
inline TokenKind keywordOrIdentifier(std::string_view word) {
  const keywords::Slot* slot = keywords::candidate(word.data(), word.size());
  if (slot == nullptr) return TokenKind::Identifier;
  // A loop, as the words are too short to be worth a call of memcmp.
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (slot->bytes[i] != word[i]) return TokenKind::Identifier;
  }
  return slot->kind;
}

// The same for the word of `length` bytes that begins `bytes`, sixteen
// bytes read from the source: one vector compare with the keyword instead of
// a loop. The bytes after the word may be anything.
inline TokenKind keywordOrIdentifier(__m128i bytes, const char* word, std::size_t length) {
  const keywords::Slot* slot = keywords::candidate(word, length);
  if (slot == nullptr) return TokenKind::Identifier;
  __m128i keyword = _mm_load_si128(reinterpret_cast<const __m128i*>(slot->bytes.data()));
  auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, keyword)));
  const unsigned wordLanes = (1u << length) - 1;
  return (equal & wordLanes) == wordLanes ? slot->kind : TokenKind::Identifier;
}

}  // namespace declsift::syntax
