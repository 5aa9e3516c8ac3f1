/*
 * Decodes a Go string literal in one pass from left to right: the first byte tells a raw string
 * from an interpreted one, and each escape moves the index past itself. The escapes are not
 * validated, so their digits and lengths must already be right; a literal shorter than two bytes
 * gives an empty string.
 */
#include "extract/go_unquote.h"

#include "syntax/unicode_classes.h"

namespace declsift::extract {

namespace {

unsigned hexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  // Setting bit 0x20 folds upper case into lower: 'B' (0x42) becomes 'b' (0x62), which gives 1 +
  // 10 = 11.
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// The value of `digits` hexadecimal or octal digits at `at`.
char32_t number(std::string_view text, std::size_t at, std::size_t digits, unsigned base) {
  char32_t value = 0;
  for (std::size_t i = 0; i < digits && at + i < text.size(); ++i) {
    value = value * base + hexValue(text[at + i]);
  }
  return value;
}

char simpleEscape(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return c;  // \\ and \"
  }
}

}  // namespace

std::string unquoteStringLiteral(std::string_view literal) {
  std::string value;
  if (literal.size() < 2) return value;
  std::string_view body = literal.substr(1, literal.size() - 2);
  if (literal.front() == '`') {
    for (char c : body) {
      if (c != '\r') value += c;
    }
    return value;
  }
  value.reserve(body.size());
  for (std::size_t at = 0; at < body.size();) {
    char c = body[at];
    // A backslash with nothing after it is copied as it is.
    if (c != '\\' || at + 1 >= body.size()) {
      value += c;
      ++at;
      continue;
    }
    char kind = body[at + 1];
    switch (kind) {
      case 'x':
        value += static_cast<char>(number(body, at + 2, 2, 16));
        at += 4;
        break;
      case 'u':
        syntax::appendUtf8(value, number(body, at + 2, 4, 16));
        at += 6;
        break;
      case 'U':
        syntax::appendUtf8(value, number(body, at + 2, 8, 16));
        at += 10;
        break;
      case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
        // Octal digits start right after the backslash, with no letter to skip: \101 gives 1 * 64
        // + 0 * 8 + 1 = 65, 'A'.
        value += static_cast<char>(number(body, at + 1, 3, 8));
        at += 4;
        break;
      default:
        value += simpleEscape(kind);
        at += 2;
        break;
    }
  }
  return value;
}

}  // namespace declsift::extract
