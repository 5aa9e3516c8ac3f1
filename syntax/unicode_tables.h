#pragma once

#include <cstdint>
#include <span>

namespace declsift::syntax::unicode {

// An inclusive range of code points.
struct CodeRange {
  std::uint32_t first;
  std::uint32_t last;
};

// Ascending, non-adjacent ranges, generated from the Unicode 15.0.0 data by
// tools/gen/unicode_tables.py.
extern const std::span<const CodeRange> kLetters;
extern const std::span<const CodeRange> kDigits;
extern const std::span<const CodeRange> kPrintable;
extern const std::span<const CodeRange> kUpper;

}  // namespace declsift::syntax::unicode
