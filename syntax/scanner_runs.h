#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>

#include "source/position_table.h"
#include "syntax/scanner_bytes.h"

// The runs of bytes that the scanner passes without a look at each one:
// identifier bodies, white space, and the bodies of comments and strings;
// and the line feeds of a whole file. Each has a plain form, a loop over the
// bytes, and a bulk form that tests sixteen bytes at a time with SSE2,
// which every x86-64 processor has. The two must agree on every input; the
// scanner can be asked for either, so that tests compare them.
namespace declsift::syntax::runs {

using source::Offset;

enum class Skipping : std::uint8_t { Plain, Bulk };

// What a run may hold. Every kind but the identifier body stops at NUL and
// at any byte of 0x80 or above, which need decoding or checks, and all but
// white space at a line feed, which may end a statement, a string or a
// comment's first line; the white space kinds hold nothing else anyway.
enum class Run : std::uint8_t {
  IdentifierPart,  // ASCII letters, digits and '_'
  Blank,           // space, tab, carriage return
  WhiteSpace,      // the same and line feed
  LineComment,     // all other ASCII but '\r'
  BlockComment,    // but '\r' and '*'
  String,          // but '"' and '\\'
  RawString,       // but '`'
};

constexpr std::uint16_t byteClasses(Run run) {
  switch (run) {
    case Run::IdentifierPart:
      return bytes::kIdentifierStart | bytes::kDecimal;
    case Run::Blank:
      return bytes::kBlank;
    case Run::WhiteSpace:
      return bytes::kBlank | bytes::kLineFeed;
    case Run::LineComment:
      return bytes::kPlainInLineComment;
    case Run::BlockComment:
      return bytes::kPlainInBlockComment;
    case Run::String:
      return bytes::kPlainInString;
    case Run::RawString:
      return bytes::kPlainInRawString;
  }
  return 0;
}

// The end of the run that starts at `from`: the first offset, at most
// `size`, whose byte is not in the run.
template <Run run>
Offset plainEnd(const unsigned char* bytes, Offset from, Offset size) {
  constexpr std::uint16_t classes = byteClasses(run);
  while (from < size && bytes::has(bytes[from], classes)) ++from;
  return from;
}

namespace sse2 {

inline __m128i splat(char c) { return _mm_set1_epi8(c); }

// Lanes whose unsigned byte lies in [low, low + count): SSE2 compares signed
// bytes only, so the range is moved to start at -128 first.
inline __m128i inRange(__m128i v, char low, char count) {
  __m128i shifted = _mm_add_epi8(v, splat(static_cast<char>(-128 - low)));
  return _mm_cmplt_epi8(shifted, splat(static_cast<char>(-128 + count)));
}

// A bit for every lane that ends the run.
template <Run run>
unsigned stops(__m128i v) {
  if constexpr (run == Run::IdentifierPart) {
    // Setting bit 5 folds upper-case letters onto lower-case ones; no other
    // byte lands among them.
    __m128i letter = inRange(_mm_or_si128(v, splat(0x20)), 'a', 26);
    __m128i digit = inRange(v, '0', 10);
    __m128i underscore = _mm_cmpeq_epi8(v, splat('_'));
    __m128i part = _mm_or_si128(_mm_or_si128(letter, digit), underscore);
    return ~static_cast<unsigned>(_mm_movemask_epi8(part)) & 0xFFFF;
  } else if constexpr (run == Run::Blank || run == Run::WhiteSpace) {
    __m128i blank = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, splat(' ')), _mm_cmpeq_epi8(v, splat('\t'))),
        _mm_cmpeq_epi8(v, splat('\r')));
    if constexpr (run == Run::WhiteSpace) blank = _mm_or_si128(blank, _mm_cmpeq_epi8(v, splat('\n')));
    return ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFF;
  } else {
    // The sign bit marks bytes of 0x80 and above; then NUL, the line feed
    // and what the kind stops at besides.
    __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                _mm_cmpeq_epi8(v, splat('\n')));
    if constexpr (run == Run::LineComment || run == Run::BlockComment) {
      stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, splat('\r')));
    }
    if constexpr (run == Run::BlockComment) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, splat('*')));
    if constexpr (run == Run::String) {
      stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, splat('"')),
                                             _mm_cmpeq_epi8(v, splat('\\'))));
    }
    if constexpr (run == Run::RawString) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, splat('`')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(stop, v)));
  }
}

// A bit for every line feed of the 64 bytes at `bytes`.
inline std::uint64_t lineFeeds(const unsigned char* bytes) {
  std::uint64_t found = 0;
  for (int part = 0; part < 4; ++part) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, splat('\n'))));
    found |= std::uint64_t{bits} << (16 * part);
  }
  return found;
}

}  // namespace sse2

// The same end as plainEnd, sixteen bytes at a time while sixteen remain;
// the last few bytes of the file go through the plain loop, so that nothing
// is read beyond it.
template <Run run>
Offset bulkEnd(const unsigned char* bytes, Offset from, Offset size) {
  while (size - from >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    if (unsigned stop = sse2::stops<run>(v); stop != 0) return from + std::countr_zero(stop);
    from += 16;
  }
  return plainEnd<run>(bytes, from, size);
}

template <Run run>
Offset runEnd(Skipping skipping, const unsigned char* bytes, Offset from, Offset size) {
  return skipping == Skipping::Bulk ? bulkEnd<run>(bytes, from, size)
                                    : plainEnd<run>(bytes, from, size);
}

// Records in `table` the line that begins after each line feed of the
// `size` bytes.
inline void addLineStarts(Skipping skipping, const unsigned char* bytes, Offset size,
                          source::PositionTable& table) {
  Offset from = 0;
  if (skipping == Skipping::Bulk) {
    for (; size - from >= 64; from += 64) {
      table.addLineStartsAfter(from, sse2::lineFeeds(bytes + from));
    }
  }
  for (; from < size; ++from) {
    if (bytes[from] == '\n') table.addLineStart(from + 1);
  }
}

}  // namespace declsift::syntax::runs
