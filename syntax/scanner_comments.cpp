#include <string_view>

#include "source/line_directive.h"
#include "syntax/comment_text.h"
#include "syntax/scanner.h"
#include "syntax/scanner_bytes.h"

namespace declsift::syntax {
namespace {

constexpr std::string_view kDirectivePrefix = "line ";

}  // namespace

void Scanner::scanComment(Offset start, Token& token) {
  // ch_ is the second byte of "//" or "/*". Comments come in order, so each
  // line lookup starts from the last one's line.
  commentLines_.first = table_.physicalLine(start, lineHint_);
  const Offset lineStart = start + 1 - table_.physicalColumnOnLine(start, commentLines_.first);
  commentLines_.firstLineStart = lineStart;
  bool block = ch_ == '*';
  bool closed = true;
  Offset firstLineFeed = source::kNoPosition;
  // Those that start a line, which a line feed at the end of the file does
  // not. A line comment holds none.
  std::int64_t lineFeeds = 0;
  // Only a comment that holds one needs its carriage returns counted out.
  bool carriageReturn = false;
  advance();
  Offset applyAt;
  if (!block) {
    // The line feed is not part of the comment.
    while (ch_ != '\n' && ch_ != kEndOfFile) {
      carriageReturn |= ch_ == '\r';
      advance();
      skipRun<runs::Run::LineComment>();
    }
    applyAt = ch_ == '\n' ? offset_ + 1 : offset_;
  } else {
    closed = false;
    for (;;) {
      skipRun<runs::Run::BlockComment>();
      char32_t ch = ch_;
      if (ch == kEndOfFile) break;
      carriageReturn |= ch == '\r';
      if (ch == '\n') {
        if (firstLineFeed == source::kNoPosition) firstLineFeed = offset_;
        if (readOffset_ < size_) ++lineFeeds;
      }
      advance();
      if (ch == '*' && ch_ == '/') {
        advance();
        closed = true;
        break;
      }
    }
    if (!closed) error(start, "comment not terminated");
    applyAt = offset_;
  }

  commentLines_.last = commentLines_.first + lineFeeds;

  std::string_view text = textFrom(start);
  // A line comment counts only from the first byte of its line; a block
  // comment anywhere, once closed.
  bool candidate = block ? closed : start == lineStart;
  if (candidate && text.substr(2, kDirectivePrefix.size()) == kDirectivePrefix) {
    readDirective(text, start, applyAt);
  }

  const std::size_t strippedLength = carriageReturn ? strippedCommentLength(text) : text.size();
  token = {TokenKind::Comment, start, text, start + static_cast<Offset>(strippedLength)};
  if (insertSemicolon_ && firstLineFeed != source::kNoPosition) {
    // The line ended inside this comment: its semicolon comes next, at the
    // comment's first line feed.
    pendingSemicolon_ = firstLineFeed;
    inlineTokens_ = false;
    insertSemicolon_ = false;
  }
}

void Scanner::readDirective(std::string_view comment, Offset start, Offset applyAt) {
  source::DirectiveReading reading = source::readLineDirective(comment, start, applyAt, table_);
  switch (reading.kind) {
    case source::DirectiveReading::Kind::None:
      break;
    case source::DirectiveReading::Kind::Invalid:
      error(reading.errorOffset, reading.error);
      break;
    case source::DirectiveReading::Kind::Valid:
      table_.addDirective(std::move(reading.directive));
      break;
  }
}

}  // namespace declsift::syntax
