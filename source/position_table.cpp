#include "source/position_table.h"

#include <algorithm>

#include "source/gallop.h"

namespace declsift::source {

// Go source has lines of some 30 bytes on average. Room for lines half that
// long spares the table the copies that growth makes, and room that is
// never filled costs address space only.
PositionTable::PositionTable(std::string fileName, Offset size)
    : fileName_(std::move(fileName)), size_(size) {
  lineStarts_.reserve(static_cast<std::size_t>(size / 16) + 1);
  lineStarts_.push_back(0);
}

void PositionTable::addDirective(LineDirective directive) {
  if (directive.offset >= size_) return;
  if (!directives_.empty() && directive.offset <= directives_.back().offset) return;
  directives_.push_back(std::move(directive));
}

std::int64_t PositionTable::lineIndex(Offset offset) const {
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<std::int64_t>(after - lineStarts_.begin()) - 1;
}

std::int64_t PositionTable::lineIndex(Offset offset, std::size_t& hint) const {
  auto begin = lineStarts_.begin();
  auto near = begin + static_cast<std::ptrdiff_t>(std::min(hint, lineStarts_.size() - 1));
  auto after = gallopingPartitionPoint(begin, lineStarts_.end(), near,
                                       [offset](Offset start) { return start <= offset; });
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
  return offset - lineStarts_[static_cast<std::size_t>(lineIndex(offset))] + 1;
}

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
