// Inputs far larger than any fixture: several megabytes of ordinary
// declarations, a million errors, a single enormous line, a million lines.
// They catch costs that grow faster than the input and counts or offsets
// that overflow, which small files never show.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/describe.h"

namespace declsift::extract {
namespace {

// One block of a generated file and the records it must give. The block
// holds each kind of declaration, documentation, a tag, a method with a
// body and a grouped var, so that every part of the walk runs at scale.
constexpr int kBlockLines = 26;
constexpr int kRecordsPerBlock = 7;

// Lines 0 to 25 of a block; every # stands for the block's number.
constexpr std::string_view kBlock =
    "// Shape# is one of many.\n"
    "type Shape# struct {\n"
    "\tWidth, Height int `json:\"w\"`\n"
    "\tnext *Shape#\n"
    "}\n"
    "\n"
    "// Area# multiplies.\n"
    "func (s *Shape#) Area() int {\n"
    "\tif s == nil {\n"
    "\t\treturn 0\n"
    "\t}\n"
    "\treturn s.Width * s.Height /* # */\n"
    "}\n"
    "\n"
    "var (\n"
    "\tcount#, limit# = #, 0x1f\n"
    "\tlabel# = \"shape\\t#\"\n"
    ")\n"
    "\n"
    "const Mode# Mode = iota\n"
    "\n"
    "// Reader# reads.\n"
    "type Reader# interface {\n"
    "\tRead(p []byte) (int, error)\n"
    "\tio.Closer\n"
    "}\n";

void appendBlock(std::string& source, int i) {
  const std::string n = std::to_string(i);
  for (char c : kBlock) {
    if (c == '#') {
      source += n;
    } else {
      source += c;
    }
  }
}

struct ExpectedLines {
  std::string name;
  std::string type;
  std::int64_t startLine;
  std::int64_t endLine;
};

std::vector<ExpectedLines> blockRecords(int i, std::int64_t first) {
  const std::string n = std::to_string(i);
  return {
      {"Shape" + n, "struct", first + 1, first + 4},
      {"Area", "method", first + 7, first + 12},
      {"count" + n, "var", first + 15, first + 15},
      {"limit" + n, "var", first + 15, first + 15},
      {"label" + n, "var", first + 16, first + 16},
      {"Mode" + n, "var", first + 19, first + 19},
      {"Reader" + n, "interface", first + 22, first + 25},
  };
}

TEST(HugeInput, MegabytesOfDeclarationsGiveEveryRecordWithItsLines) {
  constexpr int kBlocks = 24000;  // about 10 MB
  const std::string header = "package shapes\n\n";
  constexpr std::int64_t kHeaderLines = 2;
  std::string source = header;
  for (int i = 0; i < kBlocks; ++i) appendBlock(source, i);
  ASSERT_GT(source.size(), 10'000'000u);

  const Description description = describeSource(source, "shapes.go");
  ASSERT_FALSE(description.failed) << description.failureText;
  ASSERT_EQ(description.records.size(), static_cast<std::size_t>(kBlocks * kRecordsPerBlock));

  for (int i = 0; i < kBlocks; ++i) {
    const std::int64_t first = kHeaderLines + 1 + static_cast<std::int64_t>(i) * kBlockLines;
    const std::vector<ExpectedLines> expected = blockRecords(i, first);
    for (int k = 0; k < kRecordsPerBlock; ++k) {
      const GoDecl& record =
          description.records[static_cast<std::size_t>(i * kRecordsPerBlock + k)];
      const ExpectedLines& want = expected[static_cast<std::size_t>(k)];
      ASSERT_EQ(record.Name, want.name) << "block " << i;
      ASSERT_EQ(record.Type, want.type) << want.name;
      ASSERT_EQ(record.StartLine, want.startLine) << want.name;
      ASSERT_EQ(record.EndLine, want.endLine) << want.name;
    }
  }

  // The last block in full: texts made far into the file are still right.
  const std::string last = std::to_string(kBlocks - 1);
  const auto* records =
      &description.records[static_cast<std::size_t>((kBlocks - 1) * kRecordsPerBlock)];
  EXPECT_EQ(records[0].DocComment, "Shape" + last + " is one of many.");
  EXPECT_EQ(records[0].Fields,
            (std::vector<std::string>{"Width `json:\"w\"`", "Height `json:\"w\"`", "next"}));
  EXPECT_EQ(records[1].Receiver, "*Shape" + last);
  EXPECT_EQ(records[1].FullName, "(*Shape" + last + ").Area");
  EXPECT_EQ(records[1].DocComment, "Area" + last + " multiplies.");
  EXPECT_EQ(records[6].Methods, std::vector<std::string>{"Read"});
  EXPECT_EQ(records[6].DocComment, "Reader" + last + " reads.");
  EXPECT_EQ(records[6].EndLine, kHeaderLines + static_cast<std::int64_t>(kBlocks) * kBlockLines);
}

TEST(HugeInput, MillionLexicalErrorsAreCountedNotKept) {
  std::string source = "package p\n/*";
  source.append(1'000'000, '\0');
  source += "*/";

  const Description description = describeSource(source, "nul.go");
  ASSERT_TRUE(description.failed);
  EXPECT_EQ(description.exitStatus, 3);
  EXPECT_EQ(description.failureText, "nul.go:2:3: illegal character NUL (and 999999 more errors)");
  EXPECT_TRUE(description.records.empty());
}

// Each source is built inside its test, so that no other test pays for it.
struct ExtremeShape {
  const char* name;
  std::string (*source)();
  const char* lastName;
  std::int64_t lastStartLine;
  std::int64_t lastEndLine;
};

const ExtremeShape kExtremeShapes[] = {
    {"one_long_line",
     [] { return "package p\n\nvar s = \"" + std::string(8'000'000, 'x') + "\"; var t = 1\n"; },
     "t", 3, 3},
    {"a_million_empty_lines",
     [] { return "package p\n" + std::string(1'000'000, '\n') + "func f() {\n}\n"; }, "f",
     1'000'002, 1'000'003},
    {"a_long_block_comment",
     [] { return "package p\n\n/*" + std::string(4'000'000, '*') + "\n*/\n\ntype T int\n"; }, "T",
     6, 6},
};

class HugeInputExtremes : public testing::TestWithParam<ExtremeShape> {};

TEST_P(HugeInputExtremes, LastRecordKeepsItsLines) {
  const ExtremeShape& shape = GetParam();
  const Description description = describeSource(shape.source(), "x.go");
  ASSERT_FALSE(description.failed) << description.failureText;
  ASSERT_FALSE(description.records.empty());
  const GoDecl& last = description.records.back();
  EXPECT_EQ(last.Name, shape.lastName);
  EXPECT_EQ(last.StartLine, shape.lastStartLine);
  EXPECT_EQ(last.EndLine, shape.lastEndLine);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HugeInputExtremes, testing::ValuesIn(kExtremeShapes),
                         [](const testing::TestParamInfo<ExtremeShape>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace declsift::extract
