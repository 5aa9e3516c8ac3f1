/*
 * Checks how line directives in comments change the file name, line and column that errors report.
 * The first tests call readLineDirective on a single comment with a PositionTable that supplies
 * the path and the name in effect; the next ones check the name helpers cleanName and
 * directiveFileName alone. The last group runs a Scanner over whole sources: the scanner and the
 * ErrorList share one PositionTable, so a directive met while scanning shows up in the rendered
 * error positions. The table therefore has to be built first and the source scanned to its end
 * before the errors are rendered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/line_directive.h"
#include "source/position_table.h"
#include "syntax/error_list.h"
#include "syntax/scanner.h"

namespace declsift::source {
namespace {

using Kind = DirectiveReading::Kind;

// ---- reading one comment ----

struct ReadCase {
  const char* label;
  std::string comment;
  Kind kind;
  std::string fileName;  // Valid
  std::int64_t line;     // Valid
  std::int64_t column;   // Valid
  Offset errorOffset;    // Invalid: relative to the comment's start
  std::string error;     // Invalid
};

// A column of 0 means that the directive gave none, which is why it is the default here.
ReadCase valid(const char* label, std::string comment, std::string fileName, std::int64_t line,
               std::int64_t column = 0) {
  return {label, std::move(comment), Kind::Valid, std::move(fileName), line, column, 0, ""};
}

// The name, line and column are fillers: the test compares them for valid readings only.
ReadCase invalid(const char* label, std::string comment, Offset errorOffset, std::string error) {
  return {label, std::move(comment), Kind::Invalid, "", 0, 0, errorOffset, std::move(error)};
}

// Just the kind is compared for these cases.
ReadCase none(const char* label, std::string comment) {
  return {label, std::move(comment), Kind::None, "", 0, 0, 0, ""};
}

class ReadLineDirectiveTest : public testing::TestWithParam<ReadCase> {};

// Not zero, so that an error offset left relative to the comment would fail: an error 12 bytes
// into the comment must be reported at 112.
constexpr Offset kStart = 100;
// Differs from kStart, so that a directive recorded at the comment's own start, instead of where
// it takes effect, would fail.
constexpr Offset kApplyAt = 150;

TEST_P(ReadLineDirectiveTest, Reads) {
  const ReadCase& c = GetParam();
  // The path has a directory, so relative names in the cases must come back with src/ in front.
  PositionTable table("src/a.go", 1000);
  DirectiveReading reading = readLineDirective(c.comment, kStart, kApplyAt, table);
  // Stops here on a wrong kind, since the members compared below belong to one kind each.
  ASSERT_EQ(reading.kind, c.kind);
  if (c.kind == Kind::Valid) {
    EXPECT_EQ(reading.directive.offset, kApplyAt);
    EXPECT_EQ(reading.directive.fileName, c.fileName);
    EXPECT_EQ(reading.directive.line, c.line);
    EXPECT_EQ(reading.directive.column, c.column);
  }
  if (c.kind == Kind::Invalid) {
    EXPECT_EQ(reading.errorOffset, kStart + c.errorOffset);
    EXPECT_EQ(reading.error, c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReadLineDirectiveTest,
    testing::Values(
        valid("nameLine", "//line gen.y:100", "src/gen.y", 100),
        valid("nameLineColumn", "/*line x.go:10:5*/", "src/x.go", 10, 5),
        valid("blockNameLine", "/*line x.go:10*/", "src/x.go", 10),
        valid("lineCommentCr", "//line x.go:5\r", "src/x.go", 5),
        valid("colonsInName", "//line a:b:c:5", "src/a:b:c", 5),
        valid("colonsInNameWithColumn", "//line a:b:5:6", "src/a:b", 5, 6),
        valid("leadingZeros", "//line x:010", "src/x", 10),
        valid("largestLine", "//line x.go:1073741824", "src/x.go", 1073741824),
        valid("largestColumn", "//line x.go:5:1073741824", "src/x.go", 5, 1073741824),
        valid("nameNotTrimmed", "//line  x.go:5", "src/ x.go", 5),
        valid("absoluteName", "//line /tmp/../gen.y:3", "/gen.y", 3),
        valid("nameCleanedThenJoined", "//line ./a/../b//c/:5", "src/b/c", 5),
        valid("parentOfDirectory", "//line ../x.go:5", "x.go", 5),
        valid("emptyNameNoColumn", "//line :7", "", 7),
        valid("emptyNameWithColumn", "//line :7:3", "src/a.go", 7, 3),
        valid("emptyNameTwoColons", "//line ::7", "src/:", 7),
        // The middle part is no number within 64 bits, so it belongs to the name.
        valid("middlePartTooBig", "//line x.go:18446744073709551616:5", "src/x.go:18446744073709551616", 5),
        valid("middlePartNotNumber", "//line :5:6:7", "src/:5", 6, 7)));

// Anything that is not exactly the lower-case prefix with one space, or that has no colon after
// it, is an ordinary comment and must raise no error. A block comment also needs its closing mark.
INSTANTIATE_TEST_SUITE_P(
    NoDirective, ReadLineDirectiveTest,
    testing::Values(none("noColon", "//line x.go"), none("noPrefix", "// line x.go:5"),
                    none("upperCase", "//Line x.go:5"), none("noSpace", "//linex.go:5"),
                    none("lines", "//lines x.go:5"), none("bareBlock", "/*line */"),
                    none("tooShort", "/*"), none("unclosedBlock", "/*line x.go:5")));

// Offsets point at the first byte of the faulty number: in //line x.go:10:0 the prefix takes 7
// bytes, x.go: takes 5 and 10: takes 3, so the column is at 15. The message quotes the text as
// written, with blanks, signs and digits beyond 64 bits. With two bad numbers the column is
// reported, as :0:0 shows. If the last part is no number, the message speaks of a line even where
// a column would stand. Unlike a line comment, a block comment keeps a carriage return before its
// end, which spoils the number.
INSTANTIATE_TEST_SUITE_P(
    Errors, ReadLineDirectiveTest,
    testing::Values(
        invalid("emptyLine", "//line x.go:", 12, "invalid line number: "),
        invalid("zeroLine", "//line x.go:0", 12, "invalid line number: 0"),
        invalid("lineTooLarge", "//line x.go:1073741825", 12, "invalid line number: 1073741825"),
        invalid("lineAtLimitOf64Bits", "//line x.go:18446744073709551615", 12,
                "invalid line number: 18446744073709551615"),
        invalid("lineBeyond64Bits", "//line x.go:18446744073709551616", 12,
                "invalid line number: 18446744073709551616"),
        invalid("thirtyDigits", "//line x.go:123456789012345678901234567890", 12,
                "invalid line number: 123456789012345678901234567890"),
        invalid("sign", "//line x.go:+5", 12, "invalid line number: +5"),
        invalid("blankBefore", "//line x.go: 5", 12, "invalid line number:  5"),
        invalid("blankAfter", "//line x.go:5 ", 12, "invalid line number: 5 "),
        invalid("underscore", "//line x:1_0", 9, "invalid line number: 1_0"),
        invalid("hex", "//line x:0x10", 9, "invalid line number: 0x10"),
        invalid("blockCrBeforeEnd", "/*line x.go:5\r*/", 12, "invalid line number: 5\r"),
        invalid("blockLineFeedBeforeEnd", "/*line x.go:10\n*/", 12, "invalid line number: 10\n"),
        invalid("zeroColumn", "//line x.go:10:0", 15, "invalid column number: 0"),
        invalid("columnTooLarge", "//line x.go:5:1073741825", 14,
                "invalid column number: 1073741825"),
        invalid("columnAtLimitOf64Bits", "//line x.go:5:18446744073709551615", 14,
                "invalid column number: 18446744073709551615"),
        invalid("columnCheckedFirst", "//line :0:0", 10, "invalid column number: 0"),
        invalid("zeroLineWithColumn", "//line x:0:5", 9, "invalid line number: 0"),
        invalid("lastPartNotNumber", "//line x.go:10:y", 15, "invalid line number: y"),
        invalid("trailingColon", "//line x:5:", 11, "invalid line number: "),
        invalid("twoColons", "//line x::", 10, "invalid line number: ")));

// The name in effect comes from the directive at offset 50, which lies before the comment at 100,
// and not from the table's path. It is taken over as it stands, without src/ in front.
TEST(ReadLineDirectiveTest, EmptyNameWithColumnKeepsNameInEffect) {
  PositionTable table("src/a.go", 1000);
  table.addDirective({50, "gen.y", 1, 0});
  DirectiveReading reading = readLineDirective("//line :7:3", kStart, kApplyAt, table);
  ASSERT_EQ(reading.kind, Kind::Valid);
  EXPECT_EQ(reading.directive.fileName, "gen.y");
}

// With no directory in the path, the result must not gain a leading ./ or slash.
TEST(ReadLineDirectiveTest, PathWithoutDirectoryLeavesNameAsCleaned) {
  PositionTable table("a.go", 1000);
  DirectiveReading reading = readLineDirective("//line ./x/../y.go:3", 0, 20, table);
  ASSERT_EQ(reading.kind, Kind::Valid);
  EXPECT_EQ(reading.directive.fileName, "y.go");
}

// ---- names ----

struct NameCase {
  const char* input;
  const char* output;
};

class CleanNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(CleanNameTest, Cleans) { EXPECT_EQ(cleanName(GetParam().input), GetParam().output); }

// Leading .. elements survive in a relative name but vanish at the root: a/../../b becomes ../b,
// while /a/b/../../../c becomes /c. An empty result is written as a dot, and three dots are an
// ordinary name. No name generator is given, so GoogleTest numbers the cases, and one inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanNameTest,
    testing::Values(NameCase{"", "."}, NameCase{".", "."}, NameCase{"a", "a"},
                    NameCase{"a//b", "a/b"}, NameCase{"a/./b", "a/b"}, NameCase{"a/b/", "a/b"},
                    NameCase{"/", "/"}, NameCase{"//", "/"}, NameCase{"/..", "/"},
                    NameCase{"/../a", "/a"}, NameCase{"..", ".."}, NameCase{"../..", "../.."},
                    NameCase{"../a", "../a"}, NameCase{"a/..", "."}, NameCase{"a/../..", ".."},
                    NameCase{"a/../../b", "../b"}, NameCase{"a/b/../../c", "c"},
                    NameCase{"./a/../b//c/", "b/c"}, NameCase{"a/...", "a/..."},
                    NameCase{"/a/b/../../../c", "/c"}));

struct JoinCase {
  const char* name;
  // The path of the file that holds the directive; its last element is dropped before joining.
  const char* path;
  const char* output;
};

class DirectiveFileNameTest : public testing::TestWithParam<JoinCase> {};

TEST_P(DirectiveFileNameTest, Joins) {
  EXPECT_EQ(directiveFileName(GetParam().name, GetParam().path), GetParam().output);
}

// An absolute name ignores the path. Otherwise cleaning comes after joining, so .. can climb out
// of the directory: ../../gen.y in src/a.go is src/../../gen.y, which leaves ../gen.y.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectiveFileNameTest,
    testing::Values(JoinCase{"gen.y", "a.go", "gen.y"}, JoinCase{"./gen.y", "a.go", "gen.y"},
                    JoinCase{"gen.y", "src/a.go", "src/gen.y"},
                    JoinCase{"gen.y", "/abs/src/a.go", "/abs/src/gen.y"},
                    JoinCase{"/gen.y", "src/a.go", "/gen.y"},
                    JoinCase{"../gen.y", "src/a.go", "gen.y"},
                    JoinCase{"../../gen.y", "src/a.go", "../gen.y"},
                    JoinCase{"gen.y", "./a.go", "gen.y"}, JoinCase{"gen.y", "/a.go", "/gen.y"},
                    JoinCase{".", "src/a.go", "src"}, JoinCase{"gen.y", "src//a.go", "src/gen.y"},
                    JoinCase{"gen.y", "../a.go", "../gen.y"}));

// ---- the scanner's use of directives ----

struct ScannedCase {
  const char* label;
  std::string source;
  std::string rendered;
};

class ScannedDirectiveTest : public testing::TestWithParam<ScannedCase> {};

// Scans the whole source and returns the error text. The tokens are of no interest, but asking for
// them is what makes the scanner read the comments and report errors.
std::string renderScan(const std::string& source, const std::string& path = "a.go") {
  PositionTable table(path, static_cast<Offset>(source.size()));
  syntax::ErrorList errors(table);
  syntax::Scanner scanner(source, table, errors);
  // Ends only at the end-of-file token, so the scanner must still reach it after an illegal
  // character or an unclosed comment.
  while (scanner.next().kind != syntax::TokenKind::EndOfFile) {
  }
  return errors.render();
}

TEST_P(ScannedDirectiveTest, Renders) {
  EXPECT_EQ(renderScan(GetParam().source), GetParam().rendered);
}

// The first error of each case follows the directives before it; the
// expected texts are the reference parser's, with the file named a.go.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannedDirectiveTest,
    testing::Values(
        ScannedCase{"lineComment", "package p\n//line x.go:10\nvar x = \x01\n",
                    "x.go:10: illegal character U+0001"},
        ScannedCase{"indentedLineComment", "package p\n //line x.go:10\nvar x = \x01\n",
                    "a.go:3:9: illegal character U+0001"},
        ScannedCase{"afterByteOrderMark", "\xEF\xBB\xBF//line x.go:10\npackage p\n\x01\n",
                    "a.go:3:1: illegal character U+0001"},
        ScannedCase{"atFileStart", "//line x.go:10\npackage p\n\x01\n",
                    "x.go:11: illegal character U+0001"},
        ScannedCase{"blockBeforeToken", "package p\n/*line x.go:10:5*/var x = \x01\n",
                    "x.go:10:13: illegal character U+0001"},
        ScannedCase{"blockAtLineEnd", "package p\n/*line x.go:10*/\nvar x = \x01\n",
                    "x.go:11: illegal character U+0001"},
        ScannedCase{"blockWithColumnAtLineEnd", "package p\n/*line x.go:10:5*/\nvar x = \x01\n",
                    "x.go:11:9: illegal character U+0001"},
        ScannedCase{"blockSpanningLines", "package p\n/*line x.go\n:10*/var y = \x01\n",
                    "x.go\n:10: illegal character U+0001"},
        ScannedCase{"lastDirectiveWins", "package p\n/*line x.go:10*/ /*line y.go:20*/var x = \x01\n",
                    "y.go:20: illegal character U+0001"},
        ScannedCase{"lineCommentCrlf", "package p\r\n//line x.go:10\r\nvar y = \x01\r\n",
                    "x.go:10: illegal character U+0001"},
        ScannedCase{"inRawStringNoDirective", "package p\nvar x = `\n//line x.go:10\n`\nvar y = \x01\n",
                    "a.go:5:9: illegal character U+0001"},
        ScannedCase{"emptyNameNoColumn", "package p\n//line :7\nvar x = \x01\n",
                    "7: illegal character U+0001"},
        ScannedCase{"emptyNameWithColumn", "package p\n//line :7:3\nvar x = \x01\n",
                    "a.go:7:11: illegal character U+0001"},
        ScannedCase{"errorAtNumber", "package p\nvar a = 1\n//line x.go:0\n",
                    "a.go:3:13: invalid line number: 0"},
        ScannedCase{"errorUnderEarlierDirective", "package p\n//line x.go:10\n//line y.go:0\n",
                    "x.go:10: invalid line number: 0"},
        ScannedCase{"errorUnderEarlierColumn", "package p\n/*line x.go:10:5*/ /*line y.go:0*/\n",
                    "x.go:10:18: invalid line number: 0"},
        ScannedCase{"faultyDirectiveHasNoEffect", "package p\nvar a = 1\n//line x.go:0\n\x01\n",
                    "a.go:3:13: invalid line number: 0 (and 1 more errors)"},
        ScannedCase{"errorAtEndOfFile", "package p\n//line x.go:0", "a.go:2:13: invalid line number: 0"},
        ScannedCase{"unclosedBlockIsNoDirective", "package p\n/*line x.go:0",
                    "a.go:2:1: comment not terminated"}));

// Neither source has a newline after its comment, so no text is left for the directive to apply
// to.
TEST(ScannedDirectiveTest, DirectiveAtEndOfFileHasNoEffect) {
  for (std::string source : {"package p\n//line x.go:10", "package p\n/*line x.go:10*/"}) {
    PositionTable table("a.go", static_cast<Offset>(source.size()));
    syntax::ErrorList errors(table);
    syntax::Scanner scanner(source, table, errors);
    while (scanner.next().kind != syntax::TokenKind::EndOfFile) {
    }
    // Asks for the position at the very end of the file, the one place where a wrongly recorded
    // directive could still show.
    EXPECT_EQ(table.reportedPosition(table.size()).fileName, "a.go") << source;
    EXPECT_TRUE(errors.empty());
  }
}

TEST(ScannedDirectiveTest, RelativeNamesFollowThePath) {
  EXPECT_EQ(renderScan("package p\n\n\n\n//line gen.y:100\n\x01\n\n\n", "src/a.go"),
            "src/gen.y:100: illegal character U+0001");
}

}  // namespace
}  // namespace declsift::source
