#include <string>
#include <string_view>

#include "syntax/scanner.h"
#include "syntax/scanner_bytes.h"
#include "syntax/unicode_classes.h"

namespace declsift::syntax {
namespace {

// How a literal begins: "0x", "0o", "0b", a bare leading 0 (the old octal
// form) or any other digit.
enum class Prefix { Decimal, LeadingZero, Hex, Octal, Binary };

std::string_view literalName(Prefix prefix) {
  switch (prefix) {
    case Prefix::Hex:
      return "hexadecimal literal";
    case Prefix::Octal:
    case Prefix::LeadingZero:
      return "octal literal";
    case Prefix::Binary:
      return "binary literal";
    case Prefix::Decimal:
      break;
  }
  return "decimal literal";
}

char32_t lower(char32_t ch) { return ch | 0x20; }

// What a run of digits held.
constexpr int kSawDigit = 1;
constexpr int kSawUnderscore = 2;

// The index of the first '_' in a literal that does not stand between two
// digits (a base prefix counting as a digit), or -1.
std::ptrdiff_t misplacedUnderscore(std::string_view literal) {
  enum class Previous { Digit, Underscore, Other };
  Previous previous = Previous::Other;
  bool hex = false;
  std::size_t i = 0;
  if (literal.size() >= 2 && literal[0] == '0') {
    char32_t marker = lower(static_cast<unsigned char>(literal[1]));
    if (marker == 'x' || marker == 'o' || marker == 'b') {
      hex = marker == 'x';
      previous = Previous::Digit;
      i = 2;
    }
  }
  for (; i < literal.size(); ++i) {
    auto c = static_cast<unsigned char>(literal[i]);
    if (c == '_') {
      if (previous != Previous::Digit) return static_cast<std::ptrdiff_t>(i);
      previous = Previous::Underscore;
    } else if (bytes::isDecimal(c) || (hex && bytes::isHex(c))) {
      previous = Previous::Digit;
    } else {
      if (previous == Previous::Underscore) return static_cast<std::ptrdiff_t>(i) - 1;
      previous = Previous::Other;
    }
  }
  if (previous == Previous::Underscore) return static_cast<std::ptrdiff_t>(literal.size()) - 1;
  return -1;
}

}  // namespace

TokenKind Scanner::scanNumber(Offset start) {
  // Digits and underscores in `base`; a digit too large for the base is
  // remembered, not reported: it is fine in a float or imaginary literal.
  auto scanDigits = [this](int base, Offset* tooLarge) {
    int seen = 0;
    if (base <= 10) {
      auto limit = static_cast<char32_t>('0' + base);
      while (bytes::isDecimal(ch_) || ch_ == '_') {
        if (ch_ == '_') {
          seen |= kSawUnderscore;
        } else {
          seen |= kSawDigit;
          if (ch_ >= limit && tooLarge != nullptr && *tooLarge < 0) *tooLarge = offset_;
        }
        advance();
      }
    } else {
      while (bytes::isHex(ch_) || ch_ == '_') {
        seen |= ch_ == '_' ? kSawUnderscore : kSawDigit;
        advance();
      }
    }
    return seen;
  };

  TokenKind kind = TokenKind::Int;
  Prefix prefix = Prefix::Decimal;
  int base = 10;
  int seen = 0;
  Offset tooLarge = -1;

  if (ch_ != '.') {
    if (ch_ == '0') {
      advance();
      switch (lower(ch_)) {
        case 'x':
          advance();
          prefix = Prefix::Hex;
          base = 16;
          break;
        case 'o':
          advance();
          prefix = Prefix::Octal;
          base = 8;
          break;
        case 'b':
          advance();
          prefix = Prefix::Binary;
          base = 2;
          break;
        default:
          prefix = Prefix::LeadingZero;
          base = 8;
          seen = kSawDigit;
          break;
      }
    }
    seen |= scanDigits(base, &tooLarge);
  }

  if (ch_ == '.') {
    kind = TokenKind::Float;
    if (prefix == Prefix::Octal || prefix == Prefix::Binary) {
      error(offset_, "invalid radix point in " + std::string(literalName(prefix)));
    }
    advance();
    seen |= scanDigits(base, &tooLarge);
  }

  if ((seen & kSawDigit) == 0) {
    error(offset_, std::string(literalName(prefix)) + " has no digits");
  }

  char32_t exponent = lower(ch_);
  if (exponent == 'e' || exponent == 'p') {
    std::string marker(1, static_cast<char>(ch_));
    if (exponent == 'e' && prefix != Prefix::Decimal && prefix != Prefix::LeadingZero) {
      error(offset_, "'" + marker + "' exponent requires decimal mantissa");
    } else if (exponent == 'p' && prefix != Prefix::Hex) {
      error(offset_, "'" + marker + "' exponent requires hexadecimal mantissa");
    }
    advance();
    kind = TokenKind::Float;
    if (ch_ == '+' || ch_ == '-') advance();
    int exponentSeen = scanDigits(10, nullptr);
    seen |= exponentSeen;
    if ((exponentSeen & kSawDigit) == 0) error(offset_, "exponent has no digits");
  } else if (prefix == Prefix::Hex && kind == TokenKind::Float) {
    error(offset_, "hexadecimal mantissa requires a 'p' exponent");
  }

  if (ch_ == 'i') {
    kind = TokenKind::Imaginary;
    advance();
  }

  std::string_view literal = textFrom(start);
  if (kind == TokenKind::Int && tooLarge >= 0) {
    char digit = literal[static_cast<std::size_t>(tooLarge - start)];
    error(tooLarge, std::string("invalid digit '") + digit + "' in " +
                        std::string(literalName(prefix)));
  }
  if ((seen & kSawUnderscore) != 0) {
    std::ptrdiff_t misplaced = misplacedUnderscore(literal);
    if (misplaced >= 0) error(start + misplaced, "'_' must separate successive digits");
  }
  return kind;
}

}  // namespace declsift::syntax
