/*
 * Maps byte offsets of one file to line and column, first as the file physically stands and then
 * as its line directives restate it. The scanner's calls append line starts and directives in
 * ascending order, and every lookup relies on that order. A lookup narrows the table to the
 * offset's 4 GiB span, searches the lower 32 bits there for the line index, and derives line and
 * column from it. Reported values then shift the physical ones by the last directive at or before
 * the offset. Negative offsets give line and column 0.
 */
#include "source/position_table.h"

#include <algorithm>

#include "source/gallop.h"
#include "source/huge_pages.h"

namespace declsift::source {

// Go source has lines of some 30 bytes on average. Room for lines half that
// long spares the table the copies that growth makes, and room that is
// never filled costs address space only.
PositionTable::PositionTable(std::string fileName, Offset size)
    : fileName_(std::move(fileName)), size_(size), firstLineOfSpan_{0} {
  lineStartsLow_.reserve(static_cast<std::size_t>(size / 16) + 1);
  // Comes before the first push_back, since the advice counts for pages not yet touched.
  adviseHugePages(lineStartsLow_.data(), lineStartsLow_.capacity() * sizeof(std::uint32_t));
  lineStartsLow_.push_back(0);
}

void PositionTable::addDirective(LineDirective directive) {
  if (directive.offset >= size_) return;
  // Of two directives at the same offset the first stays. directiveAt's binary search needs this
  // order.
  if (!directives_.empty() && directive.offset <= directives_.back().offset) return;
  directives_.push_back(std::move(directive));
}

// The next line starts at `offset`, beyond the spans begun so far: this
// line opens its span and the empty ones before it.
void PositionTable::enterSpan(Offset offset) {
  // Runs before the new line is pushed, so the table's size is that line's index. With 100 lines
  // in span 0 and the next start in span 2, firstLineOfSpan_ becomes {0, 100, 100}: span 1 is
  // empty and line index 100 belongs to span 2.
  while (static_cast<std::uint64_t>(offset >> 32) >= firstLineOfSpan_.size()) {
    firstLineOfSpan_.push_back(lineStartsLow_.size());
  }
  nextSpanStart_ = static_cast<Offset>(firstLineOfSpan_.size()) << 32;
}

Offset PositionTable::lineStart(std::size_t index) const {
  // Any file below 4 GiB has one span.
  if (firstLineOfSpan_.size() == 1) return lineStartsLow_[index];
  // The last span that begins at or before `index` is the right one: upper_bound passes over empty
  // spans, which share their first line with the next.
  auto span = std::upper_bound(firstLineOfSpan_.begin(), firstLineOfSpan_.end(), index) -
              firstLineOfSpan_.begin() - 1;
  return (static_cast<Offset>(span) << 32) | lineStartsLow_[index];
}

std::vector<Offset> PositionTable::lineStarts() const {
  std::vector<Offset> starts;
  starts.reserve(lineStartsLow_.size());
  for (std::size_t i = 0; i < lineStartsLow_.size(); ++i) starts.push_back(lineStart(i));
  return starts;
}

std::pair<std::size_t, std::size_t> PositionTable::spanOf(Offset offset) const {
  auto span = static_cast<std::uint64_t>(offset >> 32);
  std::size_t lines = lineStartsLow_.size();
  // Past the last span begun, the empty range at the table's end makes lineIndex answer with the
  // last line.
  if (span >= firstLineOfSpan_.size()) return {lines, lines};
  std::size_t end = span + 1 < firstLineOfSpan_.size() ? firstLineOfSpan_[span + 1] : lines;
  return {firstLineOfSpan_[span], end};
}

// The lines of earlier spans all start before `offset`, those of later ones
// after it; within its own span the lower bits order the lines.
std::int64_t PositionTable::lineIndex(Offset offset) const {
  auto [first, last] = spanOf(offset);
  auto low = static_cast<std::uint32_t>(offset);
  auto begin = lineStartsLow_.begin();
  auto after = std::upper_bound(begin + static_cast<std::ptrdiff_t>(first),
                                begin + static_cast<std::ptrdiff_t>(last), low);
  // The line before the first start beyond `offset`: with starts 0, 10 and 25, offsets 10 to 24
  // all give index 1. In an empty span this steps back to the last line of an earlier one.
  return static_cast<std::int64_t>(after - begin) - 1;
}

std::int64_t PositionTable::lineIndex(Offset offset, std::size_t& hint) const {
  auto [first, last] = spanOf(offset);
  auto low = static_cast<std::uint32_t>(offset);
  auto begin = lineStartsLow_.begin();
  auto spanBegin = begin + static_cast<std::ptrdiff_t>(first);
  auto spanEnd = begin + static_cast<std::ptrdiff_t>(last);
  // The hint may stem from another span, so it is clamped into this one; a poor hint costs time
  // but never changes the answer.
  auto near = begin + static_cast<std::ptrdiff_t>(std::clamp(hint, first, last));
  auto after = gallopingPartitionPoint(spanBegin, spanEnd, near,
                                       [low](std::uint32_t start) { return start <= low; });
  hint = static_cast<std::size_t>(after - begin) - 1;
  return static_cast<std::int64_t>(hint);
}

std::int64_t PositionTable::physicalLine(Offset offset) const {
  if (offset < 0) return 0;
  return lineIndex(offset) + 1;
}

std::int64_t PositionTable::physicalLine(Offset offset, std::size_t& hint) const {
  if (offset < 0) return 0;
  return lineIndex(offset, hint) + 1;
}

std::int64_t PositionTable::physicalColumn(Offset offset) const {
  if (offset < 0) return 0;
  // Columns count bytes from 1.
  return offset - lineStart(static_cast<std::size_t>(lineIndex(offset))) + 1;
}

std::int64_t PositionTable::physicalColumnOnLine(Offset offset, std::int64_t line) const {
  if (offset < 0) return 0;
  // `line` must be at least 1: 0 would wrap to a huge index.
  return offset - lineStart(static_cast<std::size_t>(line - 1)) + 1;
}

// The pointer leads into directives_, so a later addDirective may invalidate it.
const LineDirective* PositionTable::directiveAt(Offset offset) const {
  auto after = std::upper_bound(directives_.begin(), directives_.end(), offset,
                                [](Offset o, const LineDirective& d) { return o < d.offset; });
  if (after == directives_.begin()) return nullptr;
  return &*(after - 1);
}

ReportedPosition PositionTable::reportedPosition(Offset offset) const {
  if (offset < 0) return {};
  std::int64_t line = physicalLine(offset);
  std::int64_t column = physicalColumn(offset);
  const LineDirective* directive = directiveAt(offset);
  if (directive == nullptr) return {fileName_, line, column};
  std::int64_t directiveLine = physicalLine(directive->offset);
  ReportedPosition reported{directive->fileName, directive->line + (line - directiveLine), 0};
  // A directive without a column leaves the column 0 for all it covers. One with a column shifts
  // only the rest of its own line: column 7 set at offset 40 makes offset 44 column 11, while
  // later lines keep their physical columns.
  if (directive->column != 0) {
    reported.column =
        line == directiveLine ? directive->column + (offset - directive->offset) : column;
  }
  return reported;
}

std::int64_t PositionTable::reportedLine(Offset offset) const {
  if (offset < 0) return 0;
  return reportedLineOf(offset, physicalLine(offset));
}

std::int64_t PositionTable::reportedLine(Offset offset, std::size_t& hint) const {
  if (offset < 0) return 0;
  return reportedLineOf(offset, lineIndex(offset, hint) + 1);
}

std::int64_t PositionTable::reportedLineOf(Offset offset, std::int64_t line) const {
  if (directives_.empty()) return line;
  const LineDirective* directive = directiveAt(offset);
  if (directive == nullptr) return line;
  // The directive's own line is searched without the hint, which stays at the line of `offset` for
  // the next lookup.
  return directive->line + (line - physicalLine(directive->offset));
}

const std::string& PositionTable::reportedFileName(Offset offset) const {
  const LineDirective* directive = directiveAt(offset);
  return directive == nullptr ? fileName_ : directive->fileName;
}

std::string positionText(const ReportedPosition& position) {
  std::string text = position.fileName;
  if (position.line > 0) {
    if (!text.empty()) text += ':';
    text += std::to_string(position.line);
    if (position.column != 0) {
      text += ':';
      text += std::to_string(position.column);
    }
  }
  if (text.empty()) return "-";
  return text;
}

}  // namespace declsift::source
