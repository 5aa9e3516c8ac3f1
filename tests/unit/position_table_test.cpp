#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "source/position_table.h"
#include "syntax/error_list.h"
#include "syntax/scanner.h"

namespace declsift::source {
namespace {

// A table filled by scanning `source` whole, as the parser fills it.
struct Scanned {
  explicit Scanned(std::string text, std::string path = "a.go")
      : source(std::move(text)), table(std::move(path), static_cast<Offset>(source.size())) {
    syntax::ErrorList errors(table);
    syntax::Scanner scanner(source, table, errors);
    while (scanner.next().kind != syntax::TokenKind::EndOfFile) {
    }
    clean = errors.empty();
  }

  Offset offsetOf(std::string_view needle) const {
    return static_cast<Offset>(source.find(needle));
  }
  std::string textAt(Offset offset) const { return positionText(table.reportedPosition(offset)); }

  std::string source;
  PositionTable table;
  bool clean = false;
};

TEST(PositionTableTest, OnlyLineFeedsEndLines) {
  Scanned file("package p\r\nvar x\r\n");
  EXPECT_EQ(file.table.physicalLine(9), 1);
  EXPECT_EQ(file.table.physicalColumn(9), 10);  // the carriage return
  EXPECT_EQ(file.table.physicalColumn(10), 11);  // the line feed
  EXPECT_EQ(file.table.physicalLine(11), 2);
  EXPECT_EQ(file.table.physicalColumn(11), 1);
}

TEST(PositionTableTest, FinalLineFeedOpensNoLine) {
  Scanned file("package p\n");
  EXPECT_EQ(file.table.physicalLine(10), 1);
  EXPECT_EQ(file.table.physicalColumn(10), 11);
  EXPECT_EQ(file.textAt(10), "a.go:1:11");
}

TEST(PositionTableTest, ByteOrderMarkCountsAsColumns) {
  Scanned file("\xEF\xBB\xBFpackage p\n");
  EXPECT_TRUE(file.clean);
  EXPECT_EQ(file.textAt(3), "a.go:1:4");
}

TEST(PositionTableTest, AbsentPosition) {
  PositionTable table("a.go", 10);
  EXPECT_EQ(table.physicalLine(kNoPosition), 0);
  EXPECT_EQ(table.reportedLine(kNoPosition), 0);
  ReportedPosition absent = table.reportedPosition(kNoPosition);
  EXPECT_EQ(absent.fileName, "");
  EXPECT_EQ(absent.line, 0);
  EXPECT_EQ(absent.column, 0);
  EXPECT_EQ(positionText(absent), "-");
}

TEST(PositionTableTest, LineDirectiveWithoutColumn) {
  // The directive stands at column 1 of physical line 5.
  Scanned file("package p\n\n\n\n//line gen.y:100\nvar a = 1\n\n\nvar b = 2\n", "src/a.go");
  EXPECT_TRUE(file.clean);
  Offset a = file.offsetOf("var a");
  Offset b = file.offsetOf("var b");
  EXPECT_EQ(file.table.physicalLine(a), 6);
  EXPECT_EQ(file.table.reportedLine(a), 100);
  EXPECT_EQ(file.table.reportedLine(b), 103);
  EXPECT_EQ(file.table.physicalLine(b), 9);
  EXPECT_EQ(file.textAt(a + 4), "src/gen.y:100");
  EXPECT_EQ(file.table.reportedFileName(b), "src/gen.y");
  // The lines up to and including the directive's own keep the path.
  EXPECT_EQ(file.textAt(file.offsetOf("//line")), "src/a.go:5:1");
}

TEST(PositionTableTest, IndentedDirectiveIsNone) {
  Scanned file("package p\n\n\n\n //line gen.y:100\nvar a = 1\n", "src/a.go");
  EXPECT_TRUE(file.clean);
  EXPECT_EQ(file.textAt(file.offsetOf("var a")), "src/a.go:6:1");
}

TEST(PositionTableTest, BlockDirectiveWithColumnBeforeToken) {
  Scanned file("package p\n/*line x.go:10:5*/var abc = 1\nvar d = 2\n");
  Offset var = file.offsetOf("var abc");
  EXPECT_EQ(file.textAt(var), "x.go:10:5");
  EXPECT_EQ(file.textAt(var + 3), "x.go:10:8");
  Offset next = file.offsetOf("var d");
  EXPECT_EQ(file.textAt(next + 4), "x.go:11:5");
}

TEST(PositionTableTest, BlockDirectiveAtLineEnd) {
  Scanned file("package p\nvar a = 1 /*line x.go:10*/\nvar b = 2\n");
  EXPECT_EQ(file.textAt(file.offsetOf("var b")), "x.go:11");
  // Its own line feed is already under the directive.
  EXPECT_EQ(file.textAt(file.offsetOf("\nvar b")), "x.go:10");
}

TEST(PositionTableTest, DirectivesChangeNoPhysicalLine) {
  Scanned with("package p\n//line x.go:50\nvar a = 1\n/*line y.go:7:7*/\nvar b = 2\n");
  Scanned without("package p\n// ordinary xx\nvar a = 1\n/* comment     */\nvar b = 2\n");
  ASSERT_EQ(with.source.size(), without.source.size());
  EXPECT_EQ(with.table.lineStarts(), without.table.lineStarts());
  EXPECT_EQ(with.table.reportedLine(with.offsetOf("var b")), 8);
}

TEST(PositionTableTest, EmptyNameWithoutColumnPrintsLineOnly) {
  Scanned file("package p\n//line :7\nvar a = 1\n");
  ReportedPosition position = file.table.reportedPosition(file.offsetOf("var a"));
  EXPECT_EQ(position.fileName, "");
  EXPECT_EQ(position.line, 7);
  EXPECT_EQ(positionText(position), "7");
}

TEST(PositionTableTest, HugeLineNumbersStaySixtyFourBit) {
  Scanned file("package p\n//line x.go:1073741824\n" + std::string(3, '\n') + "x\n");
  EXPECT_EQ(file.table.reportedLine(file.offsetOf("x\n")), 1073741824 + 3);
}

TEST(PositionTableTest, DirectiveEntriesStayAscending) {
  PositionTable table("a.go", 100);
  table.addDirective({10, "x.go", 5, 0});
  table.addDirective({10, "y.go", 9, 0});  // same offset: ignored
  table.addDirective({5, "z.go", 9, 0});   // earlier: ignored
  table.addDirective({100, "w.go", 9, 0});  // at the end of the file: ignored
  EXPECT_EQ(table.reportedFileName(50), "x.go");
  EXPECT_EQ(table.reportedFileName(99), "x.go");
  EXPECT_EQ(table.reportedFileName(9), "a.go");
}

TEST(PositionTextTest, Forms) {
  EXPECT_EQ(positionText({"a.go", 3, 7}), "a.go:3:7");
  EXPECT_EQ(positionText({"gen.y", 100, 0}), "gen.y:100");
  EXPECT_EQ(positionText({"", 7, 0}), "7");
  EXPECT_EQ(positionText({"", 7, 3}), "7:3");
  EXPECT_EQ(positionText({"a.go", 0, 0}), "a.go");
  EXPECT_EQ(positionText({"", 0, 0}), "-");
}

// A hint only speeds a lookup up: from any hint, in any order of offsets,
// the answer is that of the plain search.
TEST(PositionTableTest, HintedLookupsAgreeWithPlainOnes) {
  Scanned file("package p\n\n//line x.go:40\nvar a = 1\n\n\n/*line y.go:7*/var b = 2\n"
               "var c = 3\n\n\n\n\n\n\n\nvar d = 4\n");
  ASSERT_TRUE(file.clean);
  const Offset size = static_cast<Offset>(file.source.size());
  std::vector<Offset> offsets;
  for (Offset offset = -1; offset <= size; ++offset) offsets.push_back(offset);
  std::vector<Offset> shuffled = offsets;
  std::mt19937 random(3);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const std::vector<Offset>* order : {&offsets, &shuffled}) {
    std::size_t physicalHint = 0;
    std::size_t reportedHint = 0;
    for (Offset offset : *order) {
      EXPECT_EQ(file.table.physicalLine(offset, physicalHint), file.table.physicalLine(offset))
          << offset;
      EXPECT_EQ(file.table.reportedLine(offset, reportedHint), file.table.reportedLine(offset))
          << offset;
    }
  }
}

// Line starts keep the lower 32 bits of their offsets; in a file of 4 GiB
// and more the upper bits come from the line's index. No such file is
// read here: the table needs only the offsets of its lines.
TEST(PositionTableTest, LinesBeyondFourGibibytes) {
  constexpr Offset kSpan = Offset{1} << 32;
  // Span 1 holds a single line, span 2 none, span 3 two; a line starts at
  // the first byte of span 3, and the file ends inside span 4.
  const std::vector<Offset> starts = {0,         10,       kSpan - 1, kSpan + 5,
                                      3 * kSpan, 3 * kSpan + 9};
  PositionTable table("big.go", 4 * kSpan + 100);
  for (Offset start : starts) table.addLineStart(start);
  EXPECT_EQ(table.lineStarts(), starts);

  std::vector<Offset> probes;
  for (Offset start : starts) {
    for (Offset delta : {-1, 0, 1}) probes.push_back(start + delta);
  }
  for (Offset span = 1; span <= 4; ++span) {
    for (Offset delta : {-1, 0, 1}) probes.push_back(span * kSpan + delta);
  }
  probes.push_back(4 * kSpan + 99);
  std::sort(probes.begin(), probes.end());
  std::size_t hint = 0;
  for (Offset probe : probes) {
    if (probe < 0) continue;
    auto after = std::upper_bound(starts.begin(), starts.end(), probe);
    const auto line = static_cast<std::int64_t>(after - starts.begin());
    EXPECT_EQ(table.physicalLine(probe), line) << probe;
    EXPECT_EQ(table.physicalLine(probe, hint), line) << probe;
    EXPECT_EQ(table.physicalColumn(probe), probe - *(after - 1) + 1) << probe;
  }
}

// Blocks of line feeds given as bit masks, as the scanner finds them: on
// either side of the upper bits' changes, across them, one behind the lines
// recorded, and at the end of the file, where the last line feed opens no
// line. Each must record what its line feeds one by one would.
TEST(PositionTableTest, BlocksOfLineFeedsRecordWhatSingleOnesWould) {
  constexpr Offset kSpan = Offset{1} << 32;
  constexpr Offset kSize = 4 * kSpan + 100;
  constexpr std::uint64_t kEnds = (std::uint64_t{1} << 63) | 1;
  const std::vector<std::pair<Offset, std::uint64_t>> blocks = {
      {0, 0x8000'0000'0000'0101},
      {64, 0},
      {128, ~std::uint64_t{0}},
      {kSpan - 192, 0x0000'0400'0010'0001},
      {kSpan - 128, kEnds},
      {kSpan - 64, kEnds | (std::uint64_t{1} << 10)},
      {kSpan + 8, (std::uint64_t{1} << 5) | (std::uint64_t{1} << 20)},
      {kSpan + 128, 0x0F0F'0000'0000'F0F0},
      {256, std::uint64_t{1} << 3},
      {3 * kSpan - 64, kEnds},
      {3 * kSpan + 64, std::uint64_t{1} << 62},
      {kSize - 64, kEnds},
  };
  PositionTable byBlock("big.go", kSize);
  PositionTable oneByOne("big.go", kSize);
  for (auto [base, lineFeeds] : blocks) {
    byBlock.addLineStartsAfter(base, lineFeeds);
    for (int bit = 0; bit < 64; ++bit) {
      if ((lineFeeds >> bit) & 1) oneByOne.addLineStart(base + bit + 1);
    }
  }
  EXPECT_EQ(byBlock.lineStarts(), oneByOne.lineStarts());
  for (Offset probe : {kSpan - 1, kSpan, kSpan + 30, 2 * kSpan, 3 * kSpan + 127, kSize - 1}) {
    EXPECT_EQ(byBlock.physicalLine(probe), oneByOne.physicalLine(probe)) << probe;
    EXPECT_EQ(byBlock.physicalColumn(probe), oneByOne.physicalColumn(probe)) << probe;
  }
}

}  // namespace
}  // namespace declsift::source
