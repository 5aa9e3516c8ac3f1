#include "extract/utf8.h"

namespace declsift::extract {

namespace {

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

DecodedCharacter decodeFirstCharacter(std::string_view text) {
  if (text.empty()) return {};
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = at(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t codePoint;
  // The second byte's range is what rules out overlong forms (E0, F0),
  // surrogates (ED) and code points above U+10FFFF (F4).
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  if (inRange(lead, 0xC2, 0xDF)) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (inRange(lead, 0xE0, 0xEF)) {
    length = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (inRange(lead, 0xF0, 0xF4)) {
    length = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return {};
  }
  if (text.size() < length || !inRange(at(1), secondLow, secondHigh)) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(at(i))) return {};
    codePoint = (codePoint << 6) | (at(i) & 0x3F);
  }
  return {codePoint, length};
}

DecodedCharacter decodeLastCharacter(std::string_view text) {
  if (text.empty()) return {};
  // A well-formed sequence starts at the nearest byte that is not a
  // continuation byte, at most four bytes from the end.
  std::size_t start = text.size() - 1;
  while (start > 0 && text.size() - start < 4 &&
         isContinuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  DecodedCharacter last = decodeFirstCharacter(text.substr(start));
  if (last.length != text.size() - start) return {};
  return last;
}

bool isUnicodeWhiteSpace(char32_t codePoint) {
  switch (codePoint) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return codePoint >= 0x2000 && codePoint <= 0x200A;
  }
}

}  // namespace declsift::extract
