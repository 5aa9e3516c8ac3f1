#include "syntax/unicode_classes.h"

#include <algorithm>
#include <span>

#include "syntax/unicode_tables.h"

namespace declsift::syntax {
namespace {

bool inRanges(std::span<const unicode::CodeRange> ranges, char32_t codePoint) {
  auto after = std::upper_bound(
      ranges.begin(), ranges.end(), static_cast<std::uint32_t>(codePoint),
      [](std::uint32_t value, const unicode::CodeRange& range) { return value < range.first; });
  return after != ranges.begin() && codePoint <= (after - 1)->last;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool isUnicodeLetter(char32_t codePoint) {
  if (codePoint < 0x80) {
    return (codePoint | 0x20) >= 'a' && (codePoint | 0x20) <= 'z';
  }
  return inRanges(unicode::kLetters, codePoint);
}

bool isUnicodeUpper(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= 'A' && codePoint <= 'Z';
  return inRanges(unicode::kUpper, codePoint);
}

bool isUnicodeDigit(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= '0' && codePoint <= '9';
  return inRanges(unicode::kDigits, codePoint);
}

bool isPrintable(char32_t codePoint) {
  if (codePoint < 0x80) return codePoint >= 0x20 && codePoint < 0x7F;
  return inRanges(unicode::kPrintable, codePoint);
}

Decoded decodeUtf8(const unsigned char* bytes, std::size_t available) {
  constexpr Decoded kInvalid{kReplacementCharacter, 1, false};
  unsigned char lead = bytes[0];
  if (lead < 0x80) return {lead, 1, true};

  // The lead byte fixes the length and the range allowed for the second
  // byte; the narrower ranges exclude overlong forms, surrogates and code
  // points above U+10FFFF.
  std::uint32_t width;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t codePoint;
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3;
    codePoint = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4;
    codePoint = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kInvalid;
  }
  if (available < width) return kInvalid;
  if (bytes[1] < low || bytes[1] > high) return kInvalid;
  for (std::uint32_t i = 1; i < width; ++i) {
    if (!isContinuation(bytes[i])) return kInvalid;
    codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
  }
  return {codePoint, width, true};
}

void appendUtf8(std::string& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

std::string describeCodePoint(char32_t codePoint) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string digits;
  for (char32_t rest = codePoint; rest != 0 || digits.size() < 4; rest >>= 4) {
    digits.insert(digits.begin(), kHex[rest & 0xF]);
  }
  std::string text = "U+" + digits;
  if (isPrintable(codePoint)) {
    text += " '";
    appendUtf8(text, codePoint);
    text += '\'';
  }
  return text;
}

}  // namespace declsift::syntax
