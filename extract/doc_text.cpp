#include "extract/doc_text.h"

#include <algorithm>

#include "extract/utf8.h"

namespace declsift::extract {

namespace {

bool isLowerAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool isTrailingBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Removes Unicode white space from both ends; a byte that is not valid UTF-8
// ends the removal like any other character.
void trimUnicodeWhiteSpace(std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    DecodedCharacter first = decodeFirstCharacter(rest);
    if (first.length == 0 || !isUnicodeWhiteSpace(first.codePoint)) break;
    rest.remove_prefix(first.length);
  }
  while (!rest.empty()) {
    DecodedCharacter last = decodeLastCharacter(rest);
    if (last.length == 0 || !isUnicodeWhiteSpace(last.codePoint)) break;
    rest.remove_suffix(last.length);
  }
  const auto leading = static_cast<std::size_t>(rest.data() - text.data());
  text.resize(leading + rest.size());
  text.erase(0, leading);
}

}  // namespace

bool isCommentDirective(std::string_view afterMarker) {
  for (std::string_view prefix : {"line ", "extern ", "export "}) {
    if (afterMarker.starts_with(prefix)) return true;
  }
  std::size_t colon = afterMarker.find(':');
  if (colon == afterMarker.npos || colon == 0 || colon + 1 >= afterMarker.size()) return false;
  for (std::size_t i = 0; i <= colon + 1; ++i) {
    if (i != colon && !isLowerAlphanumeric(afterMarker[i])) return false;
  }
  return true;
}

// Empty lines before the first text are dropped, and at most one empty
// line is kept between two lines of text; empty lines at the end would be
// trimmed away anyway, so they are never written.
void DocumentationBuilder::addLine(std::string_view line) {
  while (!line.empty() && isTrailingBlank(line.back())) line.remove_suffix(1);
  if (line.empty()) {
    emptyPending_ = started_;
    return;
  }
  if (started_) text_ += emptyPending_ ? "\n\n" : "\n";
  text_ += line;
  started_ = true;
  emptyPending_ = false;
}

void DocumentationBuilder::addSplitAtLineFeeds(std::string_view content) {
  std::size_t lineStart = 0;
  for (std::size_t lineFeed; (lineFeed = content.find('\n', lineStart)) != content.npos;
       lineStart = lineFeed + 1) {
    addLine(content.substr(lineStart, lineFeed - lineStart));
  }
  addLine(content.substr(lineStart));
}

void DocumentationBuilder::addComment(std::string_view text) {
  if (text.size() >= 4 && text[1] == '*') {
    addSplitAtLineFeeds(text.substr(2, text.size() - 4));
    return;
  }
  std::string_view content = text.substr(std::min<std::size_t>(2, text.size()));
  if (!content.empty()) {
    if (content.front() == ' ') {
      content.remove_prefix(1);
    } else if (isCommentDirective(content)) {
      return;
    }
  }
  addSplitAtLineFeeds(content);
}

std::string DocumentationBuilder::finish() {
  std::string text;
  finishInto(text);
  return text;
}

void DocumentationBuilder::finishInto(std::string& text) {
  trimUnicodeWhiteSpace(text_);
  text.swap(text_);
  text_.clear();
  started_ = false;
  emptyPending_ = false;
}

std::string documentationText(std::span<const std::string> commentTexts) {
  DocumentationBuilder builder;
  for (const std::string& text : commentTexts) builder.addComment(text);
  return builder.finish();
}

}  // namespace declsift::extract
