#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace declsift::syntax {

// What stands for a byte sequence that is not valid UTF-8, as Go decodes it.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;
inline constexpr char32_t kByteOrderMark = 0xFEFF;

// A letter as Go identifiers take it: Unicode category L (Unicode 15.0.0).
// '_' is not one; the scanner adds it.
bool isUnicodeLetter(char32_t codePoint);

// Unicode category Nd (Unicode 15.0.0).
bool isUnicodeDigit(char32_t codePoint);

// Unicode category Lu: the first character of an exported name.
bool isUnicodeUpper(char32_t codePoint);

// Go's notion of printable: letters, marks, numbers, punctuation, symbols
// and the ASCII space.
bool isPrintable(char32_t codePoint);

struct Decoded {
  char32_t codePoint;
  std::uint32_t width;  // bytes taken, 1 to 4
  bool valid;
};

// Decodes the character that starts at `bytes` (`available` >= 1 bytes).
// Anything but the shortest encoding of a code point outside the surrogate
// range gives U+FFFD with width 1, so decoding resumes at the next byte.
Decoded decodeUtf8(const unsigned char* bytes, std::size_t available);

// Appends the UTF-8 encoding of a valid code point.
void appendUtf8(std::string& out, char32_t codePoint);

// "U+0041 'A'": "U+" with at least four upper-case hex digits, then, for a
// printable character, a space and the character in single quotes.
std::string describeCodePoint(char32_t codePoint);

}  // namespace declsift::syntax
