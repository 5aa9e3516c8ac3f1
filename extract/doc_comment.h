#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extract/doc_text.h"
#include "extract/go_decl.h"
#include "source/position_table.h"
#include "syntax/ast.h"

namespace declsift::extract {

// What the lookups need of a parsed file: its bytes, every comment, and the
// comment groups as runs of that list, all in source order.
struct FileComments {
  std::string_view source;
  std::span<const syntax::Comment> comments;
  std::span<const syntax::CommentGroup> groups;
};

std::string groupDocumentation(const FileComments& file, std::size_t group);
// The same text, built with `builder` into `text` (see finishInto).
void groupDocumentation(const FileComments& file, std::size_t group,
                        DocumentationBuilder& builder, std::string& text);

// The reported line of the end of the group's last comment.
std::int64_t groupEndLine(const FileComments& file, std::size_t group,
                          const source::PositionTable& table);
// The same, with a line lookup hint (see PositionTable::physicalLine).
std::int64_t groupEndLine(const FileComments& file, std::size_t group,
                          const source::PositionTable& table, std::size_t& hint);

// Whether a group ending on line `end` documents a declaration on `line`.
inline bool documentsLine(std::int64_t end, std::int64_t line) {
  return end < line && line - end <= 5;
}

// The group that documents a declaration anchored at `pos`, found by
// visiting the groups from the last towards the first: the last group in
// source order that ends 1 to 5 reported lines above. Costs one line lookup
// per group; DocumentationIndex gives the same answer in logarithmic time.
std::optional<std::size_t> lastQualifyingGroup(const FileComments& comments, source::Offset pos,
                                               const source::PositionTable& fset);

// The documentation of the declaration anchored at `pos` by that visit.
std::string extractDocComment(const FileComments& comments, source::Offset pos,
                              const source::PositionTable& fset);

// Documentation lookups for one file. In a file without line directives
// reported lines are physical ones, which grow with the offset: the groups
// that end 1 to 5 lines above line L are those that end between the starts
// of lines L - 5 and L, so a lookup searches the groups by their ends, in
// the file's own order, and no group's line is ever looked up. Line
// directives can make lines go down: then the group end lines are indexed
// once, sorted, so that each lookup probes at most five lines. The text of
// the group found last is kept: the records of a file ask in source order,
// and a group that documents several declarations documents neighbours.
class DocumentationIndex {
 public:
  DocumentationIndex(FileComments comments, const source::PositionTable& table);

  // Same result as lastQualifyingGroup.
  std::optional<std::size_t> documentingGroup(source::Offset pos);
  // The same for an anchor on reported line `line`.
  std::optional<std::size_t> documentingGroupAtLine(std::int64_t line);

  // Same text as extractDocComment. A returned text stays valid until the
  // next call of documentation, documentationAtLine or packageDocumentation.
  const std::string& documentation(source::Offset pos);
  const std::string& documentationAtLine(std::int64_t line);

  // The text of the last group that starts before the package clause, empty
  // when there is none.
  const std::string& packageDocumentation(source::Offset packagePos);

  // The text of a group that a lookup gave, valid as documentation's is.
  const std::string& groupText(std::size_t group) { return textOf(group); }

  // A size that the group's text never exceeds: that of its comments in the
  // source, as the text is made of their bytes less markers and blanks.
  std::size_t textSizeBound(std::size_t group) const;

 private:
  const std::string& textOf(std::size_t group);
  std::optional<std::size_t> documentingGroupByOffset(std::int64_t line);

  // One entry per distinct end line, ascending, with the greatest index of
  // the groups that end there.
  struct EndLine {
    std::int64_t line;
    std::size_t group;
  };

  FileComments comments_;
  const source::PositionTable& table_;
  // Whether lookups go by the ends' offsets, and endLines_ stays empty.
  bool byOffset_;
  std::vector<EndLine> endLines_;
  // Where the last lookup ended, in the groups or in endLines_: the records
  // ask in source order, mostly for ever later lines.
  std::size_t cursor_ = 0;
  std::optional<std::size_t> textGroup_;  // the group whose text is text_
  std::string text_;
  DocumentationBuilder builder_;
};

// Appends the package record when the package documentation is not empty.
void appendPackageRecord(std::vector<GoDecl>& records, DocumentationIndex& index,
                         source::Offset packagePos);

}  // namespace declsift::extract
