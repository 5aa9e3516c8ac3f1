#include "extract/doc_comment.h"

#include <algorithm>

#include "source/gallop.h"
#include "syntax/parser.h"

namespace declsift::extract {

namespace {

const std::string kNoDocumentation;

}  // namespace

std::string groupDocumentation(const FileComments& file, std::size_t group) {
  DocumentationBuilder builder;
  std::string text;
  groupDocumentation(file, group, builder, text);
  return text;
}

void groupDocumentation(const FileComments& file, std::size_t group,
                        DocumentationBuilder& builder, std::string& text) {
  const syntax::CommentGroup& members = file.groups[group];
  for (std::uint32_t i = 0; i < members.count; ++i) {
    const syntax::Comment& comment = file.comments[members.first + i];
    // Without removed carriage returns the text is the source bytes as they are.
    if (comment.end == comment.sourceEnd) {
      auto start = static_cast<std::size_t>(comment.start);
      builder.addComment(file.source.substr(start, static_cast<std::size_t>(comment.end) - start));
    } else {
      builder.addComment(syntax::commentText(file.source, comment));
    }
  }
  builder.finishInto(text);
}

namespace {

source::Offset groupEnd(const FileComments& file, std::size_t group) {
  const syntax::CommentGroup& members = file.groups[group];
  return file.comments[members.first + members.count - 1].end;
}

}  // namespace

std::int64_t groupEndLine(const FileComments& file, std::size_t group,
                          const source::PositionTable& table) {
  return table.reportedLine(groupEnd(file, group));
}

std::int64_t groupEndLine(const FileComments& file, std::size_t group,
                          const source::PositionTable& table, std::size_t& hint) {
  return table.reportedLine(groupEnd(file, group), hint);
}

std::optional<std::size_t> lastQualifyingGroup(const FileComments& comments, source::Offset pos,
                                               const source::PositionTable& fset) {
  if (comments.groups.empty()) return std::nullopt;
  std::int64_t line = fset.reportedLine(pos);
  for (std::size_t group = comments.groups.size(); group-- > 0;) {
    if (documentsLine(groupEndLine(comments, group, fset), line)) return group;
  }
  return std::nullopt;
}

std::string extractDocComment(const FileComments& comments, source::Offset pos,
                              const source::PositionTable& fset) {
  std::optional<std::size_t> group = lastQualifyingGroup(comments, pos, fset);
  return group ? groupDocumentation(comments, *group) : std::string();
}

DocumentationIndex::DocumentationIndex(FileComments comments, const source::PositionTable& table)
    : comments_(comments), table_(table), byOffset_(!table.hasDirectives()) {
  if (byOffset_) return;
  endLines_.reserve(comments_.groups.size());
  std::size_t hint = 0;
  for (std::size_t group = 0; group < comments_.groups.size(); ++group) {
    endLines_.push_back({groupEndLine(comments_, group, table_, hint), group});
  }
  // Line directives can make end lines go down as well as up, so sort;
  // among groups that end on one line only the last in source order can
  // ever be chosen.
  auto byLine = [](const EndLine& a, const EndLine& b) { return a.line < b.line; };
  if (!std::is_sorted(endLines_.begin(), endLines_.end(), byLine)) {
    std::stable_sort(endLines_.begin(), endLines_.end(), byLine);
  }
  auto kept = endLines_.begin();
  for (auto entry = endLines_.begin(); entry != endLines_.end(); ++entry) {
    if (kept != endLines_.begin() && (kept - 1)->line == entry->line) {
      (kept - 1)->group = entry->group;
    } else {
      *kept++ = *entry;
    }
  }
  endLines_.erase(kept, endLines_.end());
}

std::optional<std::size_t> DocumentationIndex::documentingGroup(source::Offset pos) {
  if (comments_.groups.empty()) return std::nullopt;
  return documentingGroupAtLine(table_.reportedLine(pos));
}

// A group ends on a line above `line` when it ends before that line's start,
// and no more than five above when it ends at the start of line - 5 or later.
std::optional<std::size_t> DocumentationIndex::documentingGroupByOffset(std::int64_t line) {
  if (line <= 1) return std::nullopt;
  const source::Offset lineStart = table_.physicalLineStart(line);
  const source::Offset earliest = line > 5 ? table_.physicalLineStart(line - 5) : 0;
  const auto groups = comments_.groups;
  const auto near = groups.begin() + static_cast<std::ptrdiff_t>(std::min(cursor_, groups.size()));
  // The ends, like the groups, are in source order.
  const auto found = source::gallopingPartitionPoint(
      groups.begin(), groups.end(), near, [&](const syntax::CommentGroup& group) {
        return comments_.comments[group.first + group.count - 1].end < lineStart;
      });
  const auto after = static_cast<std::size_t>(found - groups.begin());
  cursor_ = after;
  if (after == 0 || groupEnd(comments_, after - 1) < earliest) return std::nullopt;
  return after - 1;
}

std::optional<std::size_t> DocumentationIndex::documentingGroupAtLine(std::int64_t line) {
  if (byOffset_) return documentingGroupByOffset(line);
  auto near = endLines_.begin() + static_cast<std::ptrdiff_t>(std::min(cursor_, endLines_.size()));
  auto entry = source::gallopingPartitionPoint(
      endLines_.begin(), endLines_.end(), near,
      [earliest = line - 5](const EndLine& e) { return e.line < earliest; });
  cursor_ = static_cast<std::size_t>(entry - endLines_.begin());
  std::optional<std::size_t> chosen;
  for (; entry != endLines_.end() && documentsLine(entry->line, line); ++entry) {
    if (!chosen || entry->group > *chosen) chosen = entry->group;
  }
  return chosen;
}

const std::string& DocumentationIndex::textOf(std::size_t group) {
  if (textGroup_ != group) {
    groupDocumentation(comments_, group, builder_, text_);
    textGroup_ = group;
  }
  return text_;
}

const std::string& DocumentationIndex::documentation(source::Offset pos) {
  std::optional<std::size_t> group = documentingGroup(pos);
  return group ? textOf(*group) : kNoDocumentation;
}

const std::string& DocumentationIndex::documentationAtLine(std::int64_t line) {
  std::optional<std::size_t> group = documentingGroupAtLine(line);
  return group ? textOf(*group) : kNoDocumentation;
}

std::size_t DocumentationIndex::textSizeBound(std::size_t group) const {
  const syntax::CommentGroup& members = comments_.groups[group];
  std::size_t size = 0;
  for (std::uint32_t i = 0; i < members.count; ++i) {
    const syntax::Comment& comment = comments_.comments[members.first + i];
    size += static_cast<std::size_t>(comment.sourceEnd - comment.start);
  }
  return size;
}

const std::string& DocumentationIndex::packageDocumentation(source::Offset packagePos) {
  std::size_t before = 0;
  while (before < comments_.groups.size() &&
         comments_.comments[comments_.groups[before].first].start < packagePos) {
    ++before;
  }
  // Each group before the clause replaces the text of the one before it,
  // so only the last one counts.
  return before == 0 ? kNoDocumentation : textOf(before - 1);
}

void appendPackageRecord(std::vector<GoDecl>& records, DocumentationIndex& index,
                         source::Offset packagePos) {
  const std::string& text = index.packageDocumentation(packagePos);
  if (text.empty()) return;
  GoDecl record;
  record.Name = "package";
  record.Type = "package";
  record.DocComment = text;
  record.StartLine = 1;
  record.EndLine = 1;
  records.push_back(std::move(record));
}

}  // namespace declsift::extract
