#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>

// The runs of bytes that a JSON string takes over as they are: ASCII from
// the space up, less '"', '\\' and the '&', '<' and '>' that are escaped
// for HTML. Documentation comments are long runs of them. The plain form
// looks at each byte; the bulk form tests sixteen at a time with SSE2, the
// x86-64 baseline, also the last few bytes, and must end every run where
// the plain form does.
namespace declsift::extract::json_runs {

constexpr bool isPlain(unsigned char byte) {
  return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\' && byte != '&' &&
         byte != '<' && byte != '>';
}

// The first index at or after `from` whose byte is not plain, or the size.
inline std::size_t plainEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && isPlain(static_cast<unsigned char>(text[from]))) ++from;
  return from;
}

// The lanes of `v` that hold a byte that is not plain, as bits.
inline unsigned stopLanes(__m128i v) {
  // A signed compare: bytes of 0x80 and above are negative, so they count
  // as below the space.
  __m128i stop = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
  for (char c : {'"', '\\', '&', '<', '>'}) {
    stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(stop));
}

inline std::size_t bulkEnd(std::string_view text, std::size_t from) {
  while (text.size() - from >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    if (unsigned lanes = stopLanes(v); lanes != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(lanes));
    }
    from += 16;
  }
  const std::size_t rest = text.size() - from;
  if (rest == 0) return from;
  // Fewer than sixteen bytes are left. In a text of sixteen or more they are
  // the last lanes of its last sixteen bytes; a shorter text, most names,
  // is tested in a copy padded with zeros, which stop the run where it ends.
  if (text.size() >= 16) {
    __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + text.size() - 16));
    const unsigned lanes = (stopLanes(v) >> (16 - rest)) | (1u << rest);
    return from + static_cast<std::size_t>(std::countr_zero(lanes));
  }
  alignas(16) char padded[16] = {};
  std::memcpy(padded, text.data() + from, rest);
  const unsigned lanes = stopLanes(_mm_load_si128(reinterpret_cast<const __m128i*>(padded)));
  return from + static_cast<std::size_t>(std::countr_zero(lanes));
}

}  // namespace declsift::extract::json_runs
