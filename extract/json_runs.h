#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <string_view>

// The runs of bytes that a JSON string takes over as they are: ASCII from
// the space up, less '"', '\\' and the '&', '<' and '>' that are escaped
// for HTML. Documentation comments are long runs of them. The plain form
// looks at each byte; the bulk form tests sixteen at a time with SSE2, the
// x86-64 baseline, and must end every run where the plain form does.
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

inline std::size_t bulkEnd(std::string_view text, std::size_t from) {
  while (text.size() - from >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    // A signed compare: bytes of 0x80 and above are negative, so they count
    // as below the space.
    __m128i stop = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
    for (char c : {'"', '\\', '&', '<', '>'}) {
      stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
    }
    if (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop)); mask != 0) {
      return from + static_cast<std::size_t>(std::countr_zero(mask));
    }
    from += 16;
  }
  return plainEnd(text, from);
}

}  // namespace declsift::extract::json_runs
