#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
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

  // Records the lines that begin after the line feeds of a 64-byte block
  // at `base`: bit i of `lineFeeds` marks one at `base + i`. Where the whole
  // block lies inside the file, after the lines recorded so far and within
  // one span, and the table has room for 64 more, the starts are written
  // eight at a time without a branch for each, since how many a block holds
  // is what no branch predicts.
  void addLineStartsAfter(Offset base, std::uint64_t lineFeeds) {
    if (lineFeeds == 0) return;
    std::size_t count = lineStartsLow_.size();
    if (base + 64 >= size_ || base < lastLineStart_ || base + 64 >= nextSpanStart_ ||
        lineStartsLow_.capacity() - count < 64) [[unlikely]] {
      for (; lineFeeds != 0; lineFeeds &= lineFeeds - 1) {
        addLineStart(base + std::countr_zero(lineFeeds) + 1);
      }
      return;
    }
    lastLineStart_ = base + 64 - std::countl_zero(lineFeeds);
    const std::size_t added = bitsSet(lineFeeds);
    lineStartsLow_.resize(count + 64);
    std::uint32_t* out = lineStartsLow_.data() + count;
    const auto first = static_cast<std::uint32_t>(base + 1);
    // Eight starts are written whatever the block holds: past its last line
    // feed countr_zero gives 64, and the resize below drops what was written
    // there. The empty asm hides from the compiler that the bits have run
    // out, which it would otherwise test after each start.
    for (int i = 0; i < 8; ++i) {
      out[i] = first + static_cast<std::uint32_t>(std::countr_zero(lineFeeds));
      lineFeeds &= lineFeeds - 1;
      asm("" : "+r"(lineFeeds));
    }
    for (out += 8; lineFeeds != 0; lineFeeds &= lineFeeds - 1) {
      *out++ = first + static_cast<std::uint32_t>(std::countr_zero(lineFeeds));
    }
    lineStartsLow_.resize(count + added);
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

  // std::popcount is a library call on the plain x86-64 that the build
  // targets.
  static constexpr std::size_t bitsSet(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555;
    bits = (bits & 0x3333333333333333) + ((bits >> 2) & 0x3333333333333333);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<std::size_t>((bits * 0x0101010101010101) >> 56);
  }
  // An allocator that leaves the entries that growing a vector adds
  // unwritten, for addLineStartsAfter to write.
  template <typename T>
  struct Unwritten : std::allocator<T> {
    template <typename U>
    void construct(U* place) {
      ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
      ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
  };

  std::string fileName_;
  Offset size_;
  // Line starts take half the memory of a table of offsets: each keeps the
  // lower 32 bits of its offset, and the upper bits, which are 0 in any
  // file below 4 GiB, are implied by its index. Line `i` lies in span `k`
  // (upper bits k) for firstLineOfSpan_[k] <= i < firstLineOfSpan_[k + 1].
  std::vector<std::uint32_t, Unwritten<std::uint32_t>> lineStartsLow_;
  std::vector<std::size_t> firstLineOfSpan_;
  Offset lastLineStart_ = 0;
  Offset nextSpanStart_ = Offset{1} << 32;
  std::vector<LineDirective> directives_;
};

// "file:line:column", leaving out what is absent; "-" when nothing remains.
std::string positionText(const ReportedPosition& position);

}  // namespace declsift::source
