#pragma once

#include <array>
#include <cstdint>

// Byte classes for the scanner's inner loops: one table lookup per byte.
namespace declsift::syntax::bytes {

enum Class : std::uint16_t {
  kBlank = 1 << 0,           // space, tab, carriage return
  kIdentifierStart = 1 << 1, // ASCII letter or '_'
  kDecimal = 1 << 2,
  kHex = 1 << 3,
  // Bytes that a loop may pass without a look at them: ASCII other than NUL
  // and line feed, less what the loop stops at.
  // Comments stop at a carriage return, which their text drops.
  kPlainInLineComment = 1 << 4,   // but '\r'
  kPlainInBlockComment = 1 << 5,  // but '\r' and '*'
  kPlainInString = 1 << 6,        // but '"' and '\\'
  kPlainInRawString = 1 << 7,     // but '`'
  // White space, unless it ends a statement.
  kLineFeed = 1 << 8,
};

constexpr std::array<std::uint16_t, 256> makeClasses() {
  std::array<std::uint16_t, 256> classes{};
  classes['\n'] = kLineFeed;
  for (int b = 1; b < 0x80; ++b) {
    if (b == '\n') continue;
    std::uint16_t c = kPlainInLineComment | kPlainInBlockComment | kPlainInString |
                     kPlainInRawString;
    if (b == '*') c &= ~kPlainInBlockComment;
    if (b == '\r') c &= ~(kPlainInLineComment | kPlainInBlockComment);
    if (b == '"' || b == '\\') c &= ~kPlainInString;
    if (b == '`') c &= ~kPlainInRawString;
    if (b == ' ' || b == '\t' || b == '\r') c |= kBlank;
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_') c |= kIdentifierStart;
    if (b >= '0' && b <= '9') c |= kDecimal | kHex;
    if ((b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')) c |= kHex;
    classes[static_cast<std::size_t>(b)] = c;
  }
  return classes;
}

inline constexpr std::array<std::uint16_t, 256> kClasses = makeClasses();

constexpr bool has(unsigned char byte, std::uint16_t classes) {
  return (kClasses[byte] & classes) != 0;
}

constexpr bool isIdentifierStart(unsigned char b) { return has(b, kIdentifierStart); }

// Character tests: `ch` may be any code point or the end-of-file marker.
constexpr bool isDecimal(char32_t ch) { return ch >= '0' && ch <= '9'; }
constexpr bool isHex(char32_t ch) { return ch < 0x80 && has(static_cast<unsigned char>(ch), kHex); }

}  // namespace declsift::syntax::bytes
