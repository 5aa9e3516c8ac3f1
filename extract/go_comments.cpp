/*
 * Decides which comment group leads a token or follows an item on its line, and hands out that
 * group's text and directive lines. A lookup goes through a one-answer cache, then a binary search
 * that picks a single candidate, then checks of the bytes and lines around it. The search needs
 * the groups in source order. The index it returns is what text and directives take; each of those
 * keeps the result for one group, so asking about another overwrites what an earlier reference
 * shows.
 */
#include "extract/go_comments.h"

#include <algorithm>

#include "extract/doc_text.h"
#include "syntax/parser.h"

namespace declsift::extract {

namespace {

using source::kNoPosition;
using source::Offset;

// Marks a slot that nextNonBlank has not filled; the offsets it stores start at 0, so a negative
// value cannot be taken for one.
constexpr Offset kUnknown = -2;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

GoCommentRule::GoCommentRule(FileComments comments, const source::PositionTable& table)
    : comments_(comments), table_(table), nextNonBlank_(comments.groups.size(), kUnknown) {}

Offset GoCommentRule::groupStart(std::size_t group) const {
  return comments_.comments[comments_.groups[group].first].start;
}

// The group must have at least one comment, as a count of 0 would pick the comment before it.
Offset GoCommentRule::groupEnd(std::size_t group) const {
  const syntax::CommentGroup& members = comments_.groups[group];
  return comments_.comments[members.first + members.count - 1].sourceEnd;
}

Offset GoCommentRule::nextNonBlank(std::size_t group) {
  Offset& next = nextNonBlank_[group];
  if (next == kUnknown) {
    auto at = static_cast<std::size_t>(groupEnd(group));
    while (at < comments_.source.size() && isBlank(comments_.source[at])) ++at;
    next = static_cast<Offset>(at);
  }
  return next;
}

std::optional<std::size_t> GoCommentRule::leadComment(Offset token) {
  if (token != leadToken_) {
    lead_ = findLeadComment(token);
    leadToken_ = token;
  }
  return lead_;
}

std::optional<std::size_t> GoCommentRule::lineComment(Offset end) {
  if (end != lineEnd_) {
    line_ = findLineComment(end);
    lineEnd_ = end;
  }
  return line_;
}

std::optional<std::size_t> GoCommentRule::findLeadComment(Offset token) {
  if (token == kNoPosition) return std::nullopt;
  // Finds the first group that starts at or after the token; only the one before it can be the
  // lead comment.
  auto after = std::partition_point(
      comments_.groups.begin(), comments_.groups.end(), [&](const syntax::CommentGroup& group) {
        return comments_.comments[group.first].start < token;
      });
  if (after == comments_.groups.begin()) return std::nullopt;
  auto group = static_cast<std::size_t>(after - comments_.groups.begin()) - 1;
  if (comments_.groups[group].trailing || nextNonBlank(group) != token) return std::nullopt;
  if (line(groupEnd(group) - 1) + 1 != line(token)) return std::nullopt;
  return group;
}

std::optional<std::size_t> GoCommentRule::findLineComment(Offset end) {
  if (end == kNoPosition) return std::nullopt;
  auto first = std::partition_point(
      comments_.groups.begin(), comments_.groups.end(), [&](const syntax::CommentGroup& group) {
        return comments_.comments[group.first].start < end;
      });
  if (first == comments_.groups.end() || !first->trailing) return std::nullopt;
  auto group = static_cast<std::size_t>(first - comments_.groups.begin());
  // Only blanks on the line (a lone carriage return ends no line), and at
  // most the semicolon that ends the item, may stand between the item and
  // its comment.
  bool semicolon = false;
  for (auto at = static_cast<std::size_t>(end); at < static_cast<std::size_t>(groupStart(group));
       ++at) {
    char c = comments_.source[at];
    if (c == ';' && !semicolon) {
      semicolon = true;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      return std::nullopt;
    }
  }
  Offset next = nextNonBlank(group);
  if (next < static_cast<Offset>(comments_.source.size()) &&
      line(next) == line(groupEnd(group) - 1)) {
    return std::nullopt;
  }
  return group;
}

const std::string& GoCommentRule::text(std::size_t group) {
  if (textGroup_ != group) {
    text_ = groupDocumentation(comments_, group);
    textGroup_ = group;
  }
  return text_;
}

const std::vector<std::string>& GoCommentRule::directives(std::size_t group) {
  if (directivesGroup_ == group) return directives_;
  directivesGroup_ = group;
  std::vector<std::string>& lines = directives_;
  lines.clear();
  const syntax::CommentGroup& members = comments_.groups[group];
  for (std::uint32_t i = 0; i < members.count; ++i) {
    const syntax::Comment& comment = comments_.comments[members.first + i];
    // The test reads the comment's text, without the carriage returns that
    // may stand anywhere in a line comment, as the documentation text does.
    std::string text = syntax::commentText(comments_.source, comment);
    // A block comment has '*' as its second character and is passed over; the size test comes
    // first, so text[1] exists.
    if (text.size() > 2 && text[1] == '/' && isCommentDirective(std::string_view(text).substr(2))) {
      lines.push_back(std::move(text));
    }
  }
  return lines;
}

}  // namespace declsift::extract
