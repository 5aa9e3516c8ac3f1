#pragma once

#include <cstdint>
#include <string_view>

#include "source/position_table.h"
#include "syntax/error_list.h"
#include "syntax/scanner_runs.h"
#include "syntax/token.h"

namespace declsift::syntax {

struct Token {
  TokenKind kind = TokenKind::Illegal;
  Offset offset = 0;
  // The token's bytes as the source holds them. For an automatic semicolon
  // "\n"; for an explicit one ";"; empty at the end of the file. For a
  // comment, the comment with its markers.
  std::string_view text;
  // Comments only: the offset of the comment's end once its carriage
  // returns are removed (see Comment::end).
  Offset commentEnd = 0;
};

// The lines of the comment last scanned, known to the scanner as it reads
// it, so that grouping comments needs no line lookups.
struct CommentLines {
  std::int64_t first = 0;  // the line of its first byte
  std::int64_t last = 0;   // the line of its last byte
  Offset firstLineStart = 0;  // where its first line begins
};

// Splits Go source into tokens, inserting semicolons as Go does, and reports
// every lexical error to the error list. It records every line start in
// the position table before the first token, in one pass over the file, and
// line directives as it reads them. Comments are returned as
// tokens; an automatic semicolon after a line's last token comes after
// every comment that starts later on that line.
//
// The scanner looks one character ahead: when a token is returned, the
// character after it has been read, so an encoding error there is already
// reported. Go's parser stops at points that depend on this, which fixes how
// many errors a file reports.
//
// Runs of plain bytes are passed in bulk, and the commonest tokens made
// inline, unless `skipping` asks for the byte-by-byte loops and every token
// the long way, which tests compare the fast ones against.
class Scanner {
 public:
  using Skipping = runs::Skipping;

  Scanner(std::string_view source, source::PositionTable& table, ErrorList& errors,
          Skipping skipping = Skipping::Bulk);

  // Stores the next token in `token`. After the end of the file, every call
  // gives EndOfFile again.
  //
  // The parser has its token filled in place: a returned token would be
  // copied with wide loads just after its fields were stored one by one,
  // and a load that spans several pending stores has to wait until they
  // reach the cache, on every token.
  void next(Token& token);
  Token next() {
    Token token;
    next(token);
    return token;
  }

  // After a Comment token: its lines.
  const CommentLines& commentLines() const { return commentLines_; }

 private:
  static constexpr char32_t kEndOfFile = 0xFFFFFFFF;

  // Moves to the next character, the one at readOffset_, reporting NUL,
  // invalid UTF-8 and a misplaced byte order mark.
  void advance() {
    if (readOffset_ >= size_) {
      offset_ = size_;
      ch_ = kEndOfFile;
      return;
    }
    offset_ = readOffset_;
    unsigned char byte = bytes_[readOffset_];
    if (byte != 0 && byte < 0x80) {
      ch_ = byte;
      ++readOffset_;
      return;
    }
    decodeSpecial(byte);
  }
  void decodeSpecial(unsigned char byte);
  bool beginsAsUtf16() const;
  void recordLineStarts();

  // Moves over the run of bytes of kind `run` that starts at the current
  // character. Runs hold only ASCII bytes other than NUL, which need
  // neither decoding nor checks.
  template <runs::Run run>
  void skipRun() {
    if (ch_ >= 0x80 || !bytes::has(static_cast<unsigned char>(ch_), runs::byteClasses(run))) return;
    readOffset_ = runs::runEnd<run>(skipping_, bytes_, readOffset_, size_);
    advance();
  }

  // The byte after the current character, or 0 at the end.
  unsigned char peekByte() const { return readOffset_ < size_ ? bytes_[readOffset_] : 0; }
  std::string_view textFrom(Offset start) const {
    return {source_.data() + start, static_cast<std::size_t>(offset_ - start)};
  }
  void error(Offset offset, std::string_view message) { errors_.addAlways(offset, message); }

  // The whole of next(), for every token that its inline cases leave.
  void scanToken(Token& token);
  void skipWhitespace();
  // `ch`, the token's first character, has been passed.
  TokenKind scanOperator(Offset start, char32_t ch, bool& insertSemicolon);
  TokenKind choose(char32_t second, TokenKind ifSecond, TokenKind otherwise);
  void scanIdentifier();
  void scanUnicodeIdentifierTail();
  void illegalCharacter(Offset start, char32_t ch);

  // scanner_comments.cpp
  void scanComment(Offset start, Token& token);
  void readDirective(std::string_view comment, Offset start, Offset applyAt);

  // scanner_numbers.cpp
  TokenKind scanNumber(Offset start);

  // scanner_literals.cpp
  void scanString(Offset start);
  bool passByteEscape();
  void scanRawString(Offset start);
  void scanRune(Offset start);
  bool scanEscape(char32_t quote);

  std::string_view source_;
  const unsigned char* bytes_;
  Offset size_;
  source::PositionTable& table_;
  ErrorList& errors_;
  Skipping skipping_;
  // Whether next() may make the commonest tokens itself: in bulk mode and
  // with no semicolon pending.
  bool inlineTokens_;

  char32_t ch_ = ' ';    // the current character, or kEndOfFile
  Offset offset_ = 0;      // where ch_ starts
  Offset readOffset_ = 0;  // where the character after ch_ starts
  // The line index of the last comment's start, where the next comment's
  // line lookup starts.
  std::size_t lineHint_ = 0;
  bool insertSemicolon_ = false;
  // The first line feed of a block comment that ended a line whose last
  // token asks for a semicolon: the semicolon is returned there next.
  Offset pendingSemicolon_ = source::kNoPosition;
  CommentLines commentLines_;
};

}  // namespace declsift::syntax
