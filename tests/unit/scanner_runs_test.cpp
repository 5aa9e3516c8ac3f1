// The bulk form of each byte run against its plain form, and the scanner's
// bulk mode against its plain mode on whole files, with the comment lines
// it tells against line lookups.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "source/position_table.h"
#include "syntax/error_list.h"
#include "syntax/keywords.h"
#include "syntax/scanner.h"
#include "syntax/scanner_runs.h"

namespace declsift::syntax {
namespace {

using runs::Run;

// A byte that every kind of run holds.
constexpr unsigned char kInEveryRun = 'x';

template <Run run>
void expectSameEnds() {
  // Every byte value at every place of a run longer than two blocks of
  // sixteen, so that each lane of the first and second block and the plain
  // tail all see it.
  constexpr int kLength = 37;
  for (int value = 0; value < 256; ++value) {
    for (int at = 0; at < kLength; ++at) {
      std::vector<unsigned char> bytes(kLength, kInEveryRun);
      bytes[static_cast<std::size_t>(at)] = static_cast<unsigned char>(value);
      for (Offset from : {0, 1, 15}) {
        Offset plain = runs::plainEnd<run>(bytes.data(), from, kLength);
        Offset bulk = runs::bulkEnd<run>(bytes.data(), from, kLength);
        ASSERT_EQ(bulk, plain) << "run " << static_cast<int>(run) << ", byte " << value
                               << " at " << at << ", from " << from;
      }
    }
  }
}

TEST(ScannerRunsTest, BulkEndsMatchPlainEndsForEveryByteAtEveryLane) {
  expectSameEnds<Run::IdentifierPart>();
  expectSameEnds<Run::Blank>();
  expectSameEnds<Run::WhiteSpace>();
  expectSameEnds<Run::LineComment>();
  expectSameEnds<Run::BlockComment>();
  expectSameEnds<Run::String>();
  expectSameEnds<Run::RawString>();
}

// The line starts that a table records for `bytes` in one mode.
std::vector<Offset> lineStartsOf(const std::vector<unsigned char>& bytes,
                                 Scanner::Skipping skipping) {
  const auto size = static_cast<Offset>(bytes.size());
  source::PositionTable table("a.go", size);
  runs::addLineStarts(skipping, bytes.data(), size, table);
  return table.lineStarts();
}

// The line feeds of every byte value at every lane, one or two of them in
// a block, and in the plain tail.
TEST(ScannerRunsTest, BulkLineFeedsMatchPlainLineFeeds) {
  constexpr int kLength = 133;
  for (int value = 0; value < 256; ++value) {
    for (int at = 0; at < kLength; ++at) {
      std::vector<unsigned char> bytes(kLength, kInEveryRun);
      bytes[static_cast<std::size_t>(at)] = static_cast<unsigned char>(value);
      bytes[static_cast<std::size_t>((at * 7) % kLength)] = '\n';
      ASSERT_EQ(lineStartsOf(bytes, Scanner::Skipping::Bulk),
                lineStartsOf(bytes, Scanner::Skipping::Plain))
          << "byte " << value << " at " << at;
    }
  }
}

// Blocks of 64 bytes with none to 64 line feeds, files ending in one and
// just after a block, and files whose lines are shorter than the table's
// room was made for, so that it fills up and grows between blocks.
TEST(ScannerRunsTest, BulkLineFeedsMatchPlainAtEveryDensity) {
  std::mt19937 random(17);
  for (std::size_t length : {63, 64, 65, 127, 128, 129, 640, 4096}) {
    for (double density : {0.0, 0.02, 0.1, 0.5, 0.9, 1.0}) {
      for (bool lineFeedLast : {false, true}) {
        std::bernoulli_distribution isLineFeed(density);
        std::vector<unsigned char> bytes(length);
        for (unsigned char& byte : bytes) byte = isLineFeed(random) ? '\n' : kInEveryRun;
        if (lineFeedLast) bytes.back() = '\n';
        ASSERT_EQ(lineStartsOf(bytes, Scanner::Skipping::Bulk),
                  lineStartsOf(bytes, Scanner::Skipping::Plain))
            << length << " bytes, density " << density << (lineFeedLast ? ", line feed last" : "");
      }
    }
  }
}

// Everything a scan leaves behind: the tokens, the line starts and the
// lexical errors; and the lines of each comment, as the scanner told them
// and as the finished table gives them.
struct ScanResult {
  std::vector<std::string> tokens;
  std::vector<Offset> lineStarts;
  std::string errors;
  std::vector<std::string> commentLines;
  std::vector<std::string> commentLinesLookedUp;
};

std::string linesText(std::int64_t first, std::int64_t last, Offset firstLineStart) {
  return std::to_string(first) + "-" + std::to_string(last) + "@" + std::to_string(firstLineStart);
}

ScanResult scan(const std::string& source, Scanner::Skipping skipping) {
  source::PositionTable table("a.go", static_cast<Offset>(source.size()));
  ErrorList errors(table);
  Scanner scanner(source, table, errors, skipping);
  ScanResult result;
  std::vector<Token> comments;
  for (;;) {
    Token token = scanner.next();
    if (token.kind == TokenKind::Comment) {
      const CommentLines& lines = scanner.commentLines();
      result.commentLines.push_back(linesText(lines.first, lines.last, lines.firstLineStart));
      comments.push_back(token);
    }
    result.tokens.push_back(std::to_string(static_cast<int>(token.kind)) + "@" +
                            std::to_string(token.offset) + "/" +
                            std::to_string(token.commentEnd) + " " + std::string(token.text));
    if (token.kind == TokenKind::EndOfFile) break;
  }
  result.lineStarts = table.lineStarts();
  for (const Token& comment : comments) {
    std::int64_t first = table.physicalLine(comment.offset);
    Offset end = comment.offset + static_cast<Offset>(comment.text.size());
    result.commentLinesLookedUp.push_back(
        linesText(first, table.physicalLine(end - 1),
                  result.lineStarts[static_cast<std::size_t>(first - 1)]));
  }
  result.errors = errors.render();
  return result;
}

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same file with every seventh byte replaced by one at which some run
// stops, so that the runs end in every lane and at odd places.
std::string damaged(std::string source) {
  static constexpr unsigned char kStops[] = {0x00, 0x80, 0xFF, '\n', '"', '\\', '*', '`', '\r', '/'};
  std::size_t next = 0;
  for (std::size_t i = 3; i < source.size(); i += 7) {
    source[i] = static_cast<char>(kStops[next++ % std::size(kStops)]);
  }
  return source;
}

void expectModesAgree(const std::filesystem::path& path) {
  const std::string source = readWhole(path);
  for (const std::string& input : {source, damaged(source)}) {
    ScanResult plain = scan(input, Scanner::Skipping::Plain);
    ScanResult bulk = scan(input, Scanner::Skipping::Bulk);
    ASSERT_EQ(bulk.tokens, plain.tokens) << path;
    ASSERT_EQ(bulk.lineStarts, plain.lineStarts) << path;
    ASSERT_EQ(bulk.errors, plain.errors) << path;
    ASSERT_EQ(bulk.commentLines, bulk.commentLinesLookedUp) << path;
  }
}

void expectSameScan(const std::string& input) {
  ScanResult plain = scan(input, Scanner::Skipping::Plain);
  ScanResult bulk = scan(input, Scanner::Skipping::Bulk);
  ASSERT_EQ(bulk.tokens, plain.tokens) << testing::PrintToString(input);
  ASSERT_EQ(bulk.lineStarts, plain.lineStarts) << testing::PrintToString(input);
  ASSERT_EQ(bulk.errors, plain.errors) << testing::PrintToString(input);
  ASSERT_EQ(bulk.commentLines, bulk.commentLinesLookedUp) << testing::PrintToString(input);
}

// The tokens that the bulk mode makes inline, and those it hands on, after
// every kind of white space, each followed by every byte value and then by
// the end of the file, soon or only after sixteen bytes more (identifiers
// are made inline only where sixteen bytes can be read): the inline cases
// must stop exactly where the long way takes over.
TEST(ScannerRunsTest, InlineTokensMatchTheLongWayBeforeEveryByte) {
  const std::vector<std::string> leads = {"", " ", "  ", "\t\t", " \r", "x\n", "x \n", "x\n\t"};
  std::vector<std::string> tokens = {
      "x", "_9", "Ab", "fo", "fort", "Func", "gox", "interfaces", "fallthrougi",
      "identifierOf15b", "identifierOf16by", "identifierOf17byt", "(", ")", "]", "}",
      ",", ";", "~", ".", ":", "+", "-", "*", "/", "%", "^", "=", "!", "<", ">", "&",
      "|", "..", ":=", "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=", "^=",
      "&=", "|=", "&&", "||", "++", "--", "<-", "<<", ">>", "&^", ".=", "x\n", "0",
      "7", "10", "09", "1_0", "0x1", "0X1f", "0xABCDEF0123456789", "0x", "0x_1", "0x1_0",
      "0x1p4", "0x1.8p1", "0xfg", "1.5", "\"\"", "\"ab\"", "\"a\\n\"", "\"a", "\"\\x4F\"",
      "\"a\\xfF\\x00\"", "\"\\x4", "\"\\x", "\"\\x4F", "\"identifier of 16\"", ""};
  for (const keywords::Keyword& keyword : keywords::kKeywords) tokens.emplace_back(keyword.word);
  const std::string farEnd(16, ' ');
  for (const std::string& lead : leads) {
    for (const std::string& token : tokens) {
      const std::string prefix = "a" + lead + token;
      expectSameScan(prefix);
      for (int value = 0; value < 256; ++value) {
        expectSameScan(prefix + static_cast<char>(value) + "y");
        expectSameScan(prefix + static_cast<char>(value) + farEnd + "y");
      }
    }
  }
}

// The lines that the scanner tells for a comment, from one line lookup and
// the line feeds it passes, against lookups in the finished table.
TEST(ScannerRunsTest, CommentLinesMatchLineLookups) {
  for (const std::string input :
       {"/* a\n", "/* a\n\n", "/*\n*/", "\n\n// a", "// a\n", "x // a\n\t// b\n\n/* c\n d */ // e",
        "x /* a\r\n */\n/**/ /* \n\n\n */ //", "x\n/* \x80\n\n"}) {
    expectSameScan(input);
  }
}

// The fuzz seeds and the golden fixtures, which hold every lexical oddity
// the tests know of; the Go sources too where they are installed. The lines
// that the scanner tells for each comment are checked on the way.
TEST(ScannerRunsTest, BulkModeScansLikePlainModeOverFixtures) {
  const std::filesystem::path data(DECLSIFT_TEST_DATA);
  std::vector<std::filesystem::path> roots = {data / "../fuzz/corpus", data / "golden"};
  if (std::filesystem::is_directory("/usr/share/go-1.19/src/go")) {
    roots.emplace_back("/usr/share/go-1.19/src/go");
  }
  int files = 0;
  for (const auto& root : roots) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && entry.path().extension() == ".go") {
        expectModesAgree(entry.path());
        ++files;
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace declsift::syntax
