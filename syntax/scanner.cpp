#include "syntax/scanner.h"

#include <emmintrin.h>

#include <array>
#include <bit>
#include <string>
#include <string_view>

#include "syntax/keywords.h"
#include "syntax/scanner_bytes.h"
#include "syntax/unicode_classes.h"

namespace declsift::syntax {
namespace {

constexpr std::string_view kNewline = "\n";

constexpr char32_t kLeftDoubleQuotation = 0x201C;
constexpr char32_t kRightDoubleQuotation = 0x201D;

// A token's kind, and whether a line feed after it ends the statement.
struct KnownToken {
  TokenKind kind = TokenKind::Illegal;
  bool insertSemicolon = false;
};

// A token of one byte that no byte after it can extend; Illegal for every
// other byte. These tokens need neither the switch of scanOperator nor a
// look at the next byte. A line feed is white space unless it ends a
// statement: only then is it read as a token, the semicolon.
constexpr std::array<KnownToken, 0x80> makeSingleByteTokens() {
  std::array<KnownToken, 0x80> tokens{};
  tokens['('] = {TokenKind::LeftParen, false};
  tokens[')'] = {TokenKind::RightParen, true};
  tokens['['] = {TokenKind::LeftBracket, false};
  tokens[']'] = {TokenKind::RightBracket, true};
  tokens['{'] = {TokenKind::LeftBrace, false};
  tokens['}'] = {TokenKind::RightBrace, true};
  tokens[','] = {TokenKind::Comma, false};
  tokens[';'] = {TokenKind::Semicolon, false};
  tokens['~'] = {TokenKind::Tilde, false};
  tokens['\n'] = {TokenKind::Semicolon, false};
  return tokens;
}

constexpr std::array<KnownToken, 0x80> kSingleByteTokens = makeSingleByteTokens();

// The token that an operator's first byte makes on its own, when the byte
// after it cannot continue it; Illegal for the other bytes. '/' is among
// them: the '/' or '*' that would start a comment counts as continuing it.
constexpr std::array<TokenKind, 0x80> makeLoneOperators() {
  std::array<TokenKind, 0x80> kinds{};
  kinds.fill(TokenKind::Illegal);
  kinds['.'] = TokenKind::Period;
  kinds[':'] = TokenKind::Colon;
  kinds['+'] = TokenKind::Add;
  kinds['-'] = TokenKind::Sub;
  kinds['*'] = TokenKind::Mul;
  kinds['/'] = TokenKind::Quo;
  kinds['%'] = TokenKind::Rem;
  kinds['^'] = TokenKind::Xor;
  kinds['='] = TokenKind::Assign;
  kinds['!'] = TokenKind::Not;
  kinds['<'] = TokenKind::Less;
  kinds['>'] = TokenKind::Greater;
  kinds['&'] = TokenKind::And;
  kinds['|'] = TokenKind::Or;
  return kinds;
}

constexpr std::array<TokenKind, 0x80> kLoneOperators = makeLoneOperators();

// The operators of two bytes that no byte after them can extend, by their
// first byte: those that end in '=', and those of a doubled byte.
constexpr std::array<KnownToken, 0x80> makeOperatorsWithEquals() {
  std::array<KnownToken, 0x80> tokens{};
  tokens[':'] = {TokenKind::Define, false};
  tokens['+'] = {TokenKind::AddAssign, false};
  tokens['-'] = {TokenKind::SubAssign, false};
  tokens['*'] = {TokenKind::MulAssign, false};
  tokens['/'] = {TokenKind::QuoAssign, false};
  tokens['%'] = {TokenKind::RemAssign, false};
  tokens['^'] = {TokenKind::XorAssign, false};
  tokens['='] = {TokenKind::Equal, false};
  tokens['!'] = {TokenKind::NotEqual, false};
  tokens['<'] = {TokenKind::LessEqual, false};
  tokens['>'] = {TokenKind::GreaterEqual, false};
  tokens['&'] = {TokenKind::AndAssign, false};
  tokens['|'] = {TokenKind::OrAssign, false};
  return tokens;
}

constexpr std::array<KnownToken, 0x80> makeDoubledOperators() {
  std::array<KnownToken, 0x80> tokens{};
  tokens['+'] = {TokenKind::Inc, true};
  tokens['-'] = {TokenKind::Dec, true};
  tokens['&'] = {TokenKind::LogicalAnd, false};
  tokens['|'] = {TokenKind::LogicalOr, false};
  return tokens;
}

constexpr std::array<KnownToken, 0x80> kOperatorsWithEquals = makeOperatorsWithEquals();
constexpr std::array<KnownToken, 0x80> kDoubledOperators = makeDoubledOperators();

// The operator of two bytes that `first` and `second` make, when no byte
// after them can extend it; Illegal otherwise.
KnownToken operatorPair(unsigned char first, unsigned char second) {
  if (second == '=') return kOperatorsWithEquals[first];
  if (second == first) return kDoubledOperators[first];
  if (first == '<' && second == '-') return {TokenKind::Arrow, false};
  return {};
}

// A table of the bytes in `continuing`, and of every byte of 0x80 and
// above, so that one lookup also says whether a byte needs decoding.
constexpr std::array<bool, 0x100> makeContinuations(std::string_view continuing) {
  std::array<bool, 0x100> continues{};
  for (unsigned char b : continuing) continues[b] = true;
  for (std::size_t b = 0x80; b < 0x100; ++b) continues[b] = true;
  return continues;
}

// The bytes that may continue an operator of kLoneOperators into a longer
// one or a comment, and the digits, which make a number of ".5".
constexpr std::array<bool, 0x100> kOperatorContinuations =
    makeContinuations("=.+-<>&|^/*0123456789");

// The bytes that may continue a run of decimal or hexadecimal digits into
// another kind of number (a float, an imaginary, a literal with a base or
// with '_') or into an error.
constexpr std::array<bool, 0x100> kDecimalContinuations = makeContinuations(
    "._0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

// How the first byte of a token sorts it, for the bytes below 0x80.
enum class Lead : std::uint8_t { Other, Letter, Digit, SingleByteToken, Operator, Quote };

constexpr std::array<Lead, 0x80> makeLeads() {
  std::array<Lead, 0x80> leads{};
  for (unsigned char b = 0; b < 0x80; ++b) {
    if (bytes::isIdentifierStart(b)) leads[b] = Lead::Letter;
    if (bytes::isDecimal(b)) leads[b] = Lead::Digit;
    if (kSingleByteTokens[b].kind != TokenKind::Illegal) leads[b] = Lead::SingleByteToken;
    if (kLoneOperators[b] != TokenKind::Illegal) leads[b] = Lead::Operator;
  }
  leads['"'] = Lead::Quote;
  return leads;
}

constexpr std::array<Lead, 0x80> kLeads = makeLeads();

bool insertsSemicolonAfter(TokenKind kind) {
  switch (kind) {
    case TokenKind::Identifier:
    case TokenKind::Break:
    case TokenKind::Continue:
    case TokenKind::Fallthrough:
    case TokenKind::Return:
      return true;
    default:
      return false;
  }
}

// The token of next() for the leads other than letters and single bytes,
// made from the same locals, inline: false hands it to the long way.
[[gnu::always_inline]] inline bool makeRarerToken(Lead lead, char32_t ch,
                                                  const unsigned char* bytes, Offset size,
                                                  Offset& after, KnownToken& made) {
  switch (lead) {
    case Lead::Operator: {
      if (after == size) return false;
      const unsigned char second = bytes[after];
      if (!kOperatorContinuations[second]) {
        made = {kLoneOperators[ch], false};
        return true;
      }
      made = operatorPair(static_cast<unsigned char>(ch), second);
      if (made.kind == TokenKind::Illegal) return false;
      ++after;
      return true;
    }
    case Lead::Digit:
      // A decimal integer: digits that start with one other than 0, or a
      // lone 0; or a hexadecimal integer without separators, which tables
      // hold by the thousand. Whatever could go on a number (a separator, a
      // point, an exponent, a letter) hands it to the long way.
      if (ch != '0') {
        while (after < size && bytes::isDecimal(bytes[after])) ++after;
      } else if (size - after >= 2 && (bytes[after] | 0x20) == 'x' &&
                 bytes::isHex(bytes[after + 1])) {
        after += 2;
        while (after < size && bytes::isHex(bytes[after])) ++after;
      }
      if (after == size || kDecimalContinuations[bytes[after]]) return false;
      made = {TokenKind::Int, true};
      return true;
    case Lead::Quote:
      // A string without escapes, on one line and in ASCII.
      after = runs::bulkEnd<runs::Run::String>(bytes, after, size);
      if (after == size || bytes[after] != '"') return false;
      ++after;
      made = {TokenKind::String, true};
      return true;
    case Lead::Letter:
    case Lead::SingleByteToken:
    case Lead::Other:
      return false;
  }
  return false;
}

}  // namespace

Scanner::Scanner(std::string_view source, source::PositionTable& table, ErrorList& errors,
                 Skipping skipping)
    : source_(source),
      bytes_(reinterpret_cast<const unsigned char*>(source.data())),
      size_(static_cast<Offset>(source.size())),
      table_(table),
      errors_(errors),
      skipping_(skipping),
      inlineTokens_(skipping == Skipping::Bulk) {
  recordLineStarts();
  advance();
  // A byte order mark is allowed as the very first character only; it is
  // no token, but its bytes still count as columns.
  if (ch_ == kByteOrderMark) advance();
}

// A file that begins with a UTF-16 byte order mark is read no further than
// its first character (see decodeSpecial).
bool Scanner::beginsAsUtf16() const {
  return size_ >= 2 && ((bytes_[0] == 0xFF && bytes_[1] == 0xFE) ||
                        (bytes_[0] == 0xFE && bytes_[1] == 0xFF));
}

// Every line feed starts a line, except in a file that is read no further.
// The scanner passes line feeds as white space, so that one pass over the
// file here, and no work per line feed as it scans, records the lines.
void Scanner::recordLineStarts() {
  if (beginsAsUtf16()) return;
  runs::addLineStarts(skipping_, bytes_, size_, table_);
}

void Scanner::decodeSpecial(unsigned char byte) {
  if (byte == 0) {
    error(offset_, "illegal character NUL");
    ch_ = 0;
    ++readOffset_;
    return;
  }
  Decoded decoded = decodeUtf8(bytes_ + readOffset_, static_cast<std::size_t>(size_ - readOffset_));
  if (!decoded.valid) {
    if (offset_ == 0 && beginsAsUtf16()) {
      // Every other byte of UTF-16 text would be an error of its own; one
      // message says it all, and the rest of the file is skipped.
      error(offset_, "illegal UTF-8 encoding (got UTF-16)");
      ch_ = kReplacementCharacter;
      readOffset_ = size_;
      return;
    }
    error(offset_, "illegal UTF-8 encoding");
  } else if (decoded.codePoint == kByteOrderMark && offset_ > 0) {
    error(offset_, "illegal byte order mark");
  }
  ch_ = decoded.codePoint;
  readOffset_ += decoded.width;
}

// White space is ASCII: it is passed in one run, without the checks and
// decoding of advance(), and only the first byte after it is read as a
// character. The run stops at a line feed that ends a statement.
void Scanner::skipWhitespace() {
  if (insertSemicolon_) {
    skipRun<runs::Run::Blank>();
  } else {
    skipRun<runs::Run::WhiteSpace>();
  }
}

// The first letter has been read. Most identifiers are ASCII to their end:
// their bytes are passed without being read as characters, here, inline in
// next(); a letter or digit beyond ASCII continues the identifier out of line.
inline void Scanner::scanIdentifier() {
  readOffset_ = runs::runEnd<runs::Run::IdentifierPart>(skipping_, bytes_, readOffset_, size_);
  advance();
  if (ch_ >= 0x80) [[unlikely]] scanUnicodeIdentifierTail();
}

void Scanner::scanUnicodeIdentifierTail() {
  while (ch_ >= 0x80 && (isUnicodeLetter(ch_) || isUnicodeDigit(ch_))) {
    advance();
    skipRun<runs::Run::IdentifierPart>();
  }
}

TokenKind Scanner::choose(char32_t second, TokenKind ifSecond, TokenKind otherwise) {
  if (ch_ != second) return otherwise;
  advance();
  return ifSecond;
}

void Scanner::illegalCharacter(Offset start, char32_t ch) {
  // A misplaced byte order mark was reported when it was read.
  if (ch == kByteOrderMark) return;
  if (ch == kLeftDoubleQuotation || ch == kRightDoubleQuotation) {
    std::string message = "curly quotation mark '";
    appendUtf8(message, ch);
    message += "' (use neutral '\"')";
    error(start, message);
    return;
  }
  error(start, "illegal character " + describeCodePoint(ch));
}

// The commonest tokens, made here from locals after any white space: an
// ASCII identifier or keyword, a token of one byte (the line feed that ends
// a statement among them), an operator of one or two bytes, a decimal
// integer and a string without escapes, each followed by a byte that needs
// no decoding. Its only call hands every other case to scanToken, and
// nothing is stored until the token is known to be one of these, so
// scanToken starts from the state that next() found. Skipping::Plain makes
// every token the long way, which tests compare against this one.
void Scanner::next(Token& token) {
  if (!inlineTokens_) return scanToken(token);
  const unsigned char* bytes = bytes_;
  const Offset size = size_;
  Offset start = offset_;
  Offset after = readOffset_;
  char32_t ch = ch_;
  if (ch == ' ' && after < size && bytes[after] > ' ' && bytes[after] < 0x80) {
    // A single space, the most common white space, without the loop.
    start = after++;
    ch = bytes[start];
  } else if (ch < 0x80 && bytes::has(static_cast<unsigned char>(ch),
                                     insertSemicolon_ ? bytes::kBlank
                                                      : bytes::kBlank | bytes::kLineFeed)) {
    start = insertSemicolon_ ? runs::bulkEnd<runs::Run::Blank>(bytes, start, size)
                             : runs::bulkEnd<runs::Run::WhiteSpace>(bytes, start, size);
    if (start == size) return scanToken(token);
    after = start + 1;
    ch = bytes[start];
  }
  if (ch >= 0x80) return scanToken(token);
  KnownToken made;
  // The two commonest leads by branches of their own: a jump through a
  // table of cases costs more instructions than the tests.
  const Lead lead = kLeads[ch];
  if (lead == Lead::Letter) {
    // One load of sixteen bytes finds the end of most identifiers and holds
    // the bytes that the keyword is compared with.
    if (size - start < 16) return scanToken(token);
    const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
    const unsigned stops = runs::sse2::stops<runs::Run::IdentifierPart>(word);
    if (stops == 0) {
      after = runs::bulkEnd<runs::Run::IdentifierPart>(bytes, start + 16, size);
      made = {TokenKind::Identifier, true};
    } else {
      const auto length = static_cast<std::size_t>(std::countr_zero(stops));
      after = start + static_cast<Offset>(length);
      made.kind = keywordOrIdentifier(word, reinterpret_cast<const char*>(bytes) + start, length);
      made.insertSemicolon = insertsSemicolonAfter(made.kind);
    }
  } else if (lead == Lead::SingleByteToken) {
    made = kSingleByteTokens[ch];
  } else if (!makeRarerToken(lead, ch, bytes, size, after, made)) {
    return scanToken(token);
  }
  // The byte after the token becomes the current character, as advance()
  // would make it: here only when it is ASCII and not NUL.
  if (after == size) return scanToken(token);
  const unsigned char following = bytes[after];
  if (static_cast<unsigned char>(following - 1) >= 0x7F) return scanToken(token);
  offset_ = after;
  ch_ = following;
  readOffset_ = after + 1;
  insertSemicolon_ = made.insertSemicolon;
  token = {made.kind, start,
           std::string_view(reinterpret_cast<const char*>(bytes) + start,
                            static_cast<std::size_t>(after - start)),
           0};
}

void Scanner::scanToken(Token& token) {
  if (pendingSemicolon_ != source::kNoPosition) {
    token = {TokenKind::Semicolon, pendingSemicolon_, kNewline, 0};
    pendingSemicolon_ = source::kNoPosition;
    inlineTokens_ = skipping_ == Skipping::Bulk;
    return;
  }

  if (ch_ <= ' ') {
    // A single space before the token is the most common white space: it is
    // passed here, without the call and the loop.
    unsigned char after = peekByte();
    if (ch_ == ' ' && after > ' ' && after < 0x80) {
      offset_ = readOffset_++;
      ch_ = after;
    } else {
      skipWhitespace();
    }
  }
  const Offset start = offset_;
  const char32_t ch = ch_;
  TokenKind kind = TokenKind::Illegal;
  bool insert = false;
  // One table lookup sorts out the common first bytes; the end of the file,
  // characters beyond ASCII and the bytes of longer operators go the long
  // way.
  switch (ch < 0x80 ? kLeads[ch] : Lead::Other) {
    case Lead::Letter:
      scanIdentifier();
      kind = keywordOrIdentifier(textFrom(start));
      insert = insertsSemicolonAfter(kind);
      break;
    case Lead::SingleByteToken:
      advance();
      kind = kSingleByteTokens[ch].kind;
      insert = kSingleByteTokens[ch].insertSemicolon;
      break;
    case Lead::Digit:
      kind = scanNumber(start);
      insert = true;
      break;
    case Lead::Operator:
    case Lead::Quote:
    case Lead::Other:
      if (ch == kEndOfFile) {
        if (insertSemicolon_) {
          insertSemicolon_ = false;
          token = {TokenKind::Semicolon, start, kNewline, 0};
          return;
        }
        token = {TokenKind::EndOfFile, size_, source_.substr(source_.size()), 0};
        return;
      }
      if (ch >= 0x80 && isUnicodeLetter(ch)) {
        scanIdentifier();
        kind = TokenKind::Identifier;
        insert = true;
        break;
      }
      if (ch == '.' && bytes::isDecimal(peekByte())) {
        kind = scanNumber(start);
        insert = true;
        break;
      }
      advance();
      if (ch == '/' && (ch_ == '/' || ch_ == '*')) {
        scanComment(start, token);
        return;
      }
      kind = scanOperator(start, ch, insert);
      break;
  }
  token = {kind, start, textFrom(start), 0};
  insertSemicolon_ = insert;
}

TokenKind Scanner::scanOperator(Offset start, char32_t ch, bool& insert) {
  // `ch` has been passed; ch_ is the character after it. The tokens of
  // kSingleByteTokens never come here.
  switch (ch) {
    case '"':
      insert = true;
      scanString(start);
      return TokenKind::String;
    case '\'':
      insert = true;
      scanRune(start);
      return TokenKind::Char;
    case '`':
      insert = true;
      scanRawString(start);
      return TokenKind::String;
    case ':':
      return choose('=', TokenKind::Define, TokenKind::Colon);
    case '.':
      if (ch_ == '.' && peekByte() == '.') {
        advance();
        advance();
        return TokenKind::Ellipsis;
      }
      return TokenKind::Period;
    case '+':
      if (ch_ == '+') {
        advance();
        insert = true;
        return TokenKind::Inc;
      }
      return choose('=', TokenKind::AddAssign, TokenKind::Add);
    case '-':
      if (ch_ == '-') {
        advance();
        insert = true;
        return TokenKind::Dec;
      }
      return choose('=', TokenKind::SubAssign, TokenKind::Sub);
    case '*':
      return choose('=', TokenKind::MulAssign, TokenKind::Mul);
    case '/':
      return choose('=', TokenKind::QuoAssign, TokenKind::Quo);
    case '%':
      return choose('=', TokenKind::RemAssign, TokenKind::Rem);
    case '^':
      return choose('=', TokenKind::XorAssign, TokenKind::Xor);
    case '=':
      return choose('=', TokenKind::Equal, TokenKind::Assign);
    case '!':
      return choose('=', TokenKind::NotEqual, TokenKind::Not);
    case '<':
      if (ch_ == '-') {
        advance();
        return TokenKind::Arrow;
      }
      if (ch_ == '<') {
        advance();
        return choose('=', TokenKind::ShlAssign, TokenKind::Shl);
      }
      return choose('=', TokenKind::LessEqual, TokenKind::Less);
    case '>':
      if (ch_ == '>') {
        advance();
        return choose('=', TokenKind::ShrAssign, TokenKind::Shr);
      }
      return choose('=', TokenKind::GreaterEqual, TokenKind::Greater);
    case '&':
      if (ch_ == '^') {
        advance();
        return choose('=', TokenKind::AndNotAssign, TokenKind::AndNot);
      }
      if (ch_ == '&') {
        advance();
        return TokenKind::LogicalAnd;
      }
      return choose('=', TokenKind::AndAssign, TokenKind::And);
    case '|':
      if (ch_ == '|') {
        advance();
        return TokenKind::LogicalOr;
      }
      return choose('=', TokenKind::OrAssign, TokenKind::Or);
    default:
      illegalCharacter(start, ch);
      // An illegal character leaves the semicolon rule as it was.
      insert = insertSemicolon_;
      return TokenKind::Illegal;
  }
}

}  // namespace declsift::syntax
