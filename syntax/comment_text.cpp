#include "syntax/comment_text.h"

#include "syntax/parser.h"

namespace declsift::syntax {
namespace {

// Calls `keep(i)` for each byte of `comment` that survives the carriage
// return removal. `retained` and `lastRetained` describe the kept prefix,
// which decides whether a carriage return before "/" must stay.
template <typename Keep>
void forRetainedBytes(std::string_view comment, Keep keep) {
  bool block = comment.size() >= 2 && comment[1] == '*';
  std::size_t retained = 0;
  char lastRetained = 0;
  for (std::size_t i = 0; i < comment.size(); ++i) {
    char byte = comment[i];
    bool drop = byte == '\r' && !(block && retained > 2 && lastRetained == '*' &&
                                  i + 1 < comment.size() && comment[i + 1] == '/');
    if (drop) continue;
    keep(i);
    ++retained;
    lastRetained = byte;
  }
}

}  // namespace

std::size_t strippedCommentLength(std::string_view comment) {
  if (comment.find('\r') == std::string_view::npos) return comment.size();
  std::size_t length = 0;
  forRetainedBytes(comment, [&length](std::size_t) { ++length; });
  return length;
}

std::string strippedComment(std::string_view comment) {
  if (comment.find('\r') == std::string_view::npos) return std::string(comment);
  std::string text;
  text.reserve(comment.size());
  forRetainedBytes(comment, [&](std::size_t i) { text += comment[i]; });
  return text;
}

std::string commentText(std::string_view source, const Comment& comment) {
  auto start = static_cast<std::size_t>(comment.start);
  auto end = static_cast<std::size_t>(comment.sourceEnd);
  return strippedComment(source.substr(start, end - start));
}

}  // namespace declsift::syntax
