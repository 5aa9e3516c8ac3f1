#include "extract/file_marks.h"

#include "extract/build_constraint.h"
#include "syntax/parser.h"

namespace declsift::extract {

namespace {

bool isLineComment(const FileComments& comments, const syntax::Comment& comment) {
  return comments.source.substr(static_cast<std::size_t>(comment.start), 2) == "//";
}

}  // namespace

bool isGenerated(const FileComments& comments, source::Offset packagePos) {
  constexpr std::string_view kPrefix = "// Code generated ";
  constexpr std::string_view kSuffix = " DO NOT EDIT.";
  for (const syntax::Comment& comment : comments.comments) {
    if (comment.start >= packagePos) break;
    std::string text = syntax::commentText(comments.source, comment);
    std::string_view rest = text;
    while (!rest.empty()) {
      std::size_t lineFeed = rest.find('\n');
      std::string_view line = rest.substr(0, lineFeed);
      if (line.size() >= kPrefix.size() + kSuffix.size() && line.starts_with(kPrefix) &&
          line.ends_with(kSuffix)) {
        return true;
      }
      if (lineFeed == rest.npos) break;
      rest.remove_prefix(lineFeed + 1);
    }
  }
  return false;
}

std::string buildConstraint(const FileComments& comments, source::Offset packagePos) {
  for (const syntax::Comment& comment : comments.comments) {
    if (comment.start >= packagePos) break;
    if (!isLineComment(comments, comment)) continue;
    std::string text = syntax::commentText(comments.source, comment);
    if (!text.starts_with("//go:build") || text.size() == 10 ||
        (text[10] != ' ' && text[10] != '\t')) {
      continue;
    }
    return goBuildExpression(text).value_or(std::string());
  }
  return {};
}

std::vector<std::string> generateCommands(const FileComments& comments) {
  constexpr std::string_view kPrefix = "//go:generate ";
  std::vector<std::string> commands;
  for (const syntax::Comment& comment : comments.comments) {
    auto start = static_cast<std::size_t>(comment.start);
    if (start > 0 && comments.source[start - 1] != '\n') continue;
    if (!comments.source.substr(start).starts_with(kPrefix)) continue;
    // Without its carriage returns, as Go's parser holds a line comment.
    std::string text = syntax::commentText(comments.source, comment);
    commands.push_back(text.substr(kPrefix.size()));
  }
  return commands;
}

}  // namespace declsift::extract
