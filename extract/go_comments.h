#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "extract/doc_comment.h"
#include "source/position_table.h"

namespace declsift::extract {

// Which comment group Go's parser records as a token's `Doc` and as an
// item's `Comment`, by physical lines:
// - a token's lead comment is the group directly before it (nothing but
//   blanks between them) that ends on the line just above the token's line
//   and is not a trailing group;
// - a line comment is a trailing group after which the line ends; the item
//   that ends before it on its line, with at most a semicolon between them,
//   owns it.
// Lookups cost a binary search over the groups; the answer to the last
// question of each kind is kept, as the names of one ConstSpec, VarSpec or field ask
// it one after the other, and its cost must not repeat with each of them.
class GoCommentRule {
 public:
  GoCommentRule(FileComments comments, const source::PositionTable& table);

  // The lead comment of the token that starts at `token`.
  std::optional<std::size_t> leadComment(source::Offset token);
  // The line comment of an item that ends just before `end`.
  std::optional<std::size_t> lineComment(source::Offset end);

  // The group's documentation text, valid until the next call. The text of
  // the group asked for last is kept: the specs of a group ask for its doc
  // one after the other.
  const std::string& text(std::size_t group);
  // The full text of each directive line of the group, in order; valid
  // until the next call.
  const std::vector<std::string>& directives(std::size_t group);

 private:
  std::optional<std::size_t> findLeadComment(source::Offset token);
  std::optional<std::size_t> findLineComment(source::Offset end);
  source::Offset groupStart(std::size_t group) const;
  // Just after the group's last byte.
  source::Offset groupEnd(std::size_t group) const;
  // The first byte after the group that is not a blank: the start of the
  // next token, or the end of the file.
  source::Offset nextNonBlank(std::size_t group);
  std::int64_t line(source::Offset offset) {
    return table_.physicalLine(offset, lineHint_);
  }

  FileComments comments_;
  const source::PositionTable& table_;
  std::size_t lineHint_ = 0;
  // nextNonBlank by group, found once each: many tokens may ask about one
  // group, and the blanks after it may be long.
  std::vector<source::Offset> nextNonBlank_;
  std::optional<std::size_t> textGroup_;  // the group whose text is text_
  std::string text_;
  std::optional<std::size_t> directivesGroup_;
  std::vector<std::string> directives_;
  source::Offset leadToken_ = source::kNoPosition;
  std::optional<std::size_t> lead_;
  source::Offset lineEnd_ = source::kNoPosition;
  std::optional<std::size_t> line_;
};

}  // namespace declsift::extract
