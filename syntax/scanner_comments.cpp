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
  // ch_ is the second byte of "//" or "/*". Every line start before it has
  // been recorded, and none after it.
  commentLines_.first = table_.lineCount();
  commentLines_.firstLineStart = lineOffset_;
  bool block = ch_ == '*';
  bool closed = true;
  Offset firstLineFeed = source::kNoPosition;
  advance();
  Offset applyAt;
  if (!block) {
    // The line feed is not part of the comment.
    while (ch_ != '\n' && ch_ != kEndOfFile) {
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
      if (ch == '\n' && firstLineFeed == source::kNoPosition) firstLineFeed = offset_;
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

  // The character after the comment has been read, but a line feed there
  // has not been passed yet.
  commentLines_.last = table_.lineCount();

  std::string_view text = textFrom(start);
  // A line comment counts only from the first byte of its line; a block
  // comment anywhere, once closed.
  bool candidate = block ? closed : start == lineOffset_;
  if (candidate && text.substr(2, kDirectivePrefix.size()) == kDirectivePrefix) {
    readDirective(text, start, applyAt);
  }

  token = {TokenKind::Comment, start, text,
           start + static_cast<Offset>(strippedCommentLength(text))};
  if (insertSemicolon_ && firstLineFeed != source::kNoPosition) {
    // The line ended inside this comment: its semicolon comes next, at the
    // comment's first line feed.
    pendingSemicolon_ = firstLineFeed;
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
