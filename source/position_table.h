#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace declsift::source {

// A byte offset into the file contents, 0 up to and including the file size.
using Offset = std::int64_t;
inline constexpr Offset kNoPosition = -1;

// A line directive entry: from `offset` on, lines are counted from `line`
// in `fileName`; `column` is 0 when the directive gave none.
struct LineDirective {
  Offset offset = 0;
  std::string fileName;
  std::int64_t line = 0;
  std::int64_t column = 0;
};

// File name, line and column after line directives; line 0 or column 0
// mean that there is none.
struct ReportedPosition {
  std::string fileName;
  std::int64_t line = 0;
  std::int64_t column = 0;
};

// Line starts and line directives of one file, filled by the scanner as it
// goes. A lookup is a binary search over ascending offsets, or a gallop
// from a hint.
class PositionTable {
 public:
  PositionTable(std::string fileName, Offset size);

  const std::string& fileName() const { return fileName_; }
  Offset size() const { return size_; }

  // Records the line that begins at `offset` (just after a line feed); an
  // offset at the end of the file opens no line.
  void addLineStart(Offset offset) {
    if (offset >= size_ || offset <= lastLineStart_) return;
    lastLineStart_ = offset;
    if (offset >= nextSpanStart_) [[unlikely]] enterSpan(offset);
    lineStartsLow_.push_back(static_cast<std::uint32_t>(offset));
  }

  // Adds a directive unless it would not apply: entries stay strictly
  // ascending and must lie before the end of the file.
  void addDirective(LineDirective directive);

  std::int64_t physicalLine(Offset offset) const;
  // The same, for callers that look up offsets mostly in ascending order:
  // the search gallops from `hint`, the line index that the previous lookup
  // left there, so that a walk through the file costs little more than a
  // constant per lookup instead of a search of every line.
  std::int64_t physicalLine(Offset offset, std::size_t& hint) const;
  std::int64_t physicalColumn(Offset offset) const;
  // The same for an offset known to lie on physical line `line`.
  std::int64_t physicalColumnOnLine(Offset offset, std::int64_t line) const;

  ReportedPosition reportedPosition(Offset offset) const;
  std::int64_t reportedLine(Offset offset) const;
  // With a hint, as physicalLine.
  std::int64_t reportedLine(Offset offset, std::size_t& hint) const;
  // The file name in effect at `offset`: the last directive's, else the path.
  const std::string& reportedFileName(Offset offset) const;

  // Whether any line directive applies: without one, every reported line
  // is the physical line.
  bool hasDirectives() const { return !directives_.empty(); }
  // The offset at which physical line `line` (from 1) begins.
  Offset physicalLineStart(std::int64_t line) const {
    return lineStart(static_cast<std::size_t>(line - 1));
  }

  // Every line start, in order.
  std::vector<Offset> lineStarts() const;

 private:
  // The directive in effect at `offset`, or nullptr.
  const LineDirective* directiveAt(Offset offset) const;
  std::int64_t lineIndex(Offset offset) const;
  std::int64_t lineIndex(Offset offset, std::size_t& hint) const;
  std::int64_t reportedLineOf(Offset offset, std::int64_t physicalLine) const;
  Offset lineStart(std::size_t index) const;
  // The lines whose starts share the upper 32 bits of `offset`, as indices.
  std::pair<std::size_t, std::size_t> spanOf(Offset offset) const;
  void enterSpan(Offset offset);

  std::string fileName_;
  Offset size_;
  // Line starts take half the memory of a table of offsets: each keeps the
  // lower 32 bits of its offset, and the upper bits, which are 0 in any
  // file below 4 GiB, are implied by its index. Line `i` lies in span `k`
  // (upper bits k) for firstLineOfSpan_[k] <= i < firstLineOfSpan_[k + 1].
  std::vector<std::uint32_t> lineStartsLow_;
  std::vector<std::size_t> firstLineOfSpan_;
  Offset lastLineStart_ = 0;
  Offset nextSpanStart_ = Offset{1} << 32;
  std::vector<LineDirective> directives_;
};

// "file:line:column", leaving out what is absent; "-" when nothing remains.
std::string positionText(const ReportedPosition& position);

}  // namespace declsift::source
