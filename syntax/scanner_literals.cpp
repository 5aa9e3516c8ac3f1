#include <string>

#include "syntax/scanner.h"
#include "syntax/scanner_bytes.h"
#include "syntax/unicode_classes.h"

namespace declsift::syntax {
namespace {

// The value of a hexadecimal digit; 16 for anything else.
std::uint32_t digitValue(char32_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 16;
}

}  // namespace

void Scanner::scanString(Offset start) {
  // The opening quote has been passed.
  for (;;) {
    skipRun<runs::Run::String>();
    char32_t ch = ch_;
    if (ch == '\n' || ch == kEndOfFile) {
      error(start, "string literal not terminated");
      return;
    }
    advance();
    if (ch == '"') return;
    if (ch == '\\' && !passByteEscape()) scanEscape('"');
  }
}

// Byte escapes (\xHH), which embedded data holds by the hundred thousand,
// are passed without scanEscape's checks, which they cannot fail. Plain
// skipping leaves every escape to scanEscape, for the tests that compare
// the two.
bool Scanner::passByteEscape() {
  if (skipping_ != Skipping::Bulk || ch_ != 'x' || size_ - readOffset_ < 2 ||
      !bytes::isHex(bytes_[readOffset_]) || !bytes::isHex(bytes_[readOffset_ + 1])) {
    return false;
  }
  readOffset_ += 2;
  advance();
  return true;
}

void Scanner::scanRawString(Offset start) {
  // The opening back quote has been passed. Line feeds are allowed.
  for (;;) {
    skipRun<runs::Run::RawString>();
    char32_t ch = ch_;
    if (ch == kEndOfFile) {
      error(start, "raw string literal not terminated");
      return;
    }
    advance();
    if (ch == '`') return;
  }
}

void Scanner::scanRune(Offset start) {
  // The opening quote has been passed. Once an escape went wrong, nothing
  // more is said about this literal.
  bool valid = true;
  int characters = 0;
  for (;;) {
    char32_t ch = ch_;
    if (ch == '\n' || ch == kEndOfFile) {
      if (valid) error(start, "rune literal not terminated");
      return;
    }
    advance();
    if (ch == '\'') break;
    ++characters;
    if (ch == '\\' && !scanEscape('\'')) valid = false;
  }
  if (valid && characters != 1) error(start, "illegal rune literal");
}

bool Scanner::scanEscape(char32_t quote) {
  // The backslash has been passed.
  Offset start = offset_;
  int digits;
  std::uint32_t base;
  std::uint32_t max;
  switch (ch_) {
    case 'a':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
    case 'v':
    case '\\':
      advance();
      return true;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      digits = 3;
      base = 8;
      max = 255;
      break;
    case 'x':
      advance();
      digits = 2;
      base = 16;
      max = 255;
      break;
    case 'u':
      advance();
      digits = 4;
      base = 16;
      max = 0x10FFFF;
      break;
    case 'U':
      advance();
      digits = 8;
      base = 16;
      max = 0x10FFFF;
      break;
    default:
      if (ch_ == quote) {
        advance();
        return true;
      }
      error(start, ch_ == kEndOfFile ? "escape sequence not terminated" : "unknown escape sequence");
      return false;
  }

  std::uint32_t value = 0;
  for (; digits > 0; --digits) {
    std::uint32_t digit = digitValue(ch_);
    if (digit >= base) {
      if (ch_ == kEndOfFile) {
        error(offset_, "escape sequence not terminated");
      } else {
        error(offset_, "illegal character " + describeCodePoint(ch_) + " in escape sequence");
      }
      return false;
    }
    value = value * base + digit;
    advance();
  }
  if (value > max || (value >= 0xD800 && value < 0xE000)) {
    error(start, "escape sequence is invalid Unicode code point");
    return false;
  }
  return true;
}

}  // namespace declsift::syntax
