/*
 * Fixes the exact bytes of the JSON writer, from single strings up to whole arrays of records. One
 * table of texts and their escaped forms drives three tests: each text alone, then at shifting
 * places in plain text, then as the members of a record. The search for runs that need no escape
 * is checked against its plain counterpart, plainEnd, and wellFormedUTF8 against what a reader
 * would get back. The record test builds its expected text with appendJSONString, so it relies on
 * the string tests to show that function right.
 */
#include "extract/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "extract/json_runs.h"

namespace declsift::extract {
namespace {

struct StringCase {
  // Becomes the end of the test's name, so it must be unique in its table and made of letters,
  // digits or underscores.
  const char* label;
  // A std::string and not a pointer, because a text may hold a NUL, at which a C string would end.
  std::string text;
  std::string json;  // without the enclosing quotation marks
};

class AppendJSONStringTest : public testing::TestWithParam<StringCase> {};

TEST_P(AppendJSONStringTest, WritesExactBytes) {
  // Starts with a byte of its own to show that the function appends and does not overwrite.
  std::string out = "x";
  appendJSONString(out, GetParam().text);
  EXPECT_EQ(out, "x\"" + GetParam().json + "\"");
}

// The same text inside long plain runs, so that the sixteen-byte steps of
// the writer meet every escape at a different lane.
TEST_P(AppendJSONStringTest, WritesExactBytesInsideLongPlainText) {
  // Leads of 0 to 17 bytes put the start of the text at each of the sixteen lanes and at two
  // places in the next step. With a lead of 15, a text of two bytes lies across the border of two
  // steps.
  for (std::size_t before = 0; before <= 17; ++before) {
    const std::string lead(before, 'a');
    // More than sixteen bytes, so there is room for a whole step after the text. It also means
    // that a sequence cut off at the end of the text is now followed by a plain byte, and must
    // still give one replacement for each of its bytes.
    const std::string tail(19, 'z');
    std::string out;
    appendJSONString(out, lead + GetParam().text + tail);
    EXPECT_EQ(out, "\"" + lead + GetParam().json + tail + "\"") << before;
  }
}

// Leaves the lines at 0 and the other members empty, so a test sets just what it wants to see in
// the output.
GoDecl record(std::string name, std::string type) {
  GoDecl decl;
  decl.Name = std::move(name);
  decl.Type = std::move(type);
  return decl;
}

// A record is gathered in a buffer of its own before it reaches the
// document: a text, short or too long for the buffer to take, must come out
// in every member as appendJSONString writes it.
TEST_P(AppendJSONStringTest, WritesTheSameBytesInEveryMemberOfARecord) {
  for (std::size_t tail : {0, 100}) {
    const std::string text = GetParam().text + std::string(tail, 'q');
    GoDecl decl = record(text, "struct");
    // Two entries, so that the comma between them is checked as well.
    decl.Fields = {text, text};
    decl.DocComment = text;
    std::string expected = "[{\"name\":";
    appendJSONString(expected, text);
    expected += ",\"type\":\"struct\",\"fields\":[";
    appendJSONString(expected, text);
    expected += ',';
    appendJSONString(expected, text);
    expected += ']';
    // An empty comment is left out, which happens here for the empty text without a tail. The name
    // stays even when empty, and so do the fields, since a list of two empty strings is not an
    // empty list.
    if (!text.empty()) {
      expected += ",\"doc_comment\":";
      appendJSONString(expected, text);
    }
    expected += ",\"start_line\":0,\"end_line\":0}]";
    EXPECT_EQ(encodeDecls({decl}), expected) << tail;
  }
}

TEST(JsonRunsTest, BulkEndsMatchPlainEndsForEveryByteAtEveryLane) {
  // Two steps of sixteen and five bytes more, so the odd byte falls in whole steps as well as in
  // the rest. Starting at 15 leaves 22 bytes, one step and six.
  constexpr std::size_t kLength = 37;
  for (int value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < kLength; ++at) {
      std::string text(kLength, 'x');
      text[at] = static_cast<char>(value);
      // The odd byte may lie before the start, as with at 0 and from 1; both searches must agree
      // there too.
      for (std::size_t from : {0, 1, 15}) {
        ASSERT_EQ(json_runs::bulkEnd(text, from), json_runs::plainEnd(text, from))
            << "byte " << value << " at " << at << ", from " << from;
      }
    }
  }
}

// The last bytes, fewer than sixteen, of texts both shorter and longer than
// sixteen, from every start; the bytes around those that stop a run ('"',
// '&', '<', '>' and '\\' among them).
TEST(JsonRunsTest, BulkEndsMatchPlainEndsInEveryTail) {
  // From no bytes at all to two steps and one byte.
  for (std::size_t length = 0; length <= 33; ++length) {
    for (int value : {0x00, 0x1f, 0x20, 0x22, 0x26, 0x3c, 0x3e, 0x5c, 0x7f, 0x80, 0xff}) {
      // When at equals length no byte is replaced, and the text is plain to its end.
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text(length, 'y');
        if (at < length) text[at] = static_cast<char>(value);
        // Starting at length itself leaves nothing to search.
        for (std::size_t from = 0; from <= length; ++from) {
          ASSERT_EQ(json_runs::bulkEnd(text, from), json_runs::plainEnd(text, from))
              << "length " << length << ", byte " << value << " at " << at << ", from " << from;
        }
      }
    }
  }
}

// Takes ints because a value such as 0xf5 in a braced list of char does not compile where char is
// signed.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text += static_cast<char>(value);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, AppendJSONStringTest,
    testing::Values(
        StringCase{"empty", "", ""},
        StringCase{"plain", "Box is a place.", "Box is a place."},
        StringCase{"quoteAndBackslash", "say \"hi\" \\ bye", "say \\\"hi\\\" \\\\ bye"},
        StringCase{"shortEscapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        StringCase{"nul", std::string(1, '\0'), "\\u0000"},
        StringCase{"otherControls", "\x01\x0b\x0e\x1b\x1f", "\\u0001\\u000b\\u000e\\u001b\\u001f"},
        StringCase{"htmlCharacters", "a<b>&c", "a\\u003cb\\u003e\\u0026c"},
        StringCase{"unescapedPunctuation", "/'`~ \x7f", "/'`~ \x7f"},
        StringCase{"nonAsciiLetters", "\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", "\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac"},
        StringCase{"replacementCharacterKept", "\xef\xbf\xbd", "\xef\xbf\xbd"},
        StringCase{"fourByteKept", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        StringCase{"highestCodePoint", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        StringCase{"lineSeparators", "a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"},
        StringCase{"neighboursOfSeparators", "\xe2\x80\xa7\xe2\x80\xaa", "\xe2\x80\xa7\xe2\x80\xaa"},
        StringCase{"strayContinuation", "a\x80" "b", "a\\ufffdb"},
        StringCase{"twoStrayContinuations", "\xbf\x80", "\\ufffd\\ufffd"},
        StringCase{"truncatedThreeByte", "\xe2\x82" "a", "\\ufffd\\ufffda"},
        StringCase{"truncatedAtEnd", "x\xf0\x9f\x98", "x\\ufffd\\ufffd\\ufffd"},
        StringCase{"overlongTwoByte", "\xc0\xaf\xc1\xbf", "\\ufffd\\ufffd\\ufffd\\ufffd"},
        StringCase{"overlongThreeByte", "\xe0\x80\xaf", "\\ufffd\\ufffd\\ufffd"},
        StringCase{"smallestThreeByte", "\xe0\xa0\x80", "\xe0\xa0\x80"},
        StringCase{"overlongFourByte", "\xf0\x8f\xbf\xbf", "\\ufffd\\ufffd\\ufffd\\ufffd"},
        StringCase{"surrogate", "\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},
        StringCase{"lastBeforeSurrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
        StringCase{"aboveMaximum", "\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
        StringCase{"leadBytesNeverValid", bytes({0xf5, 0xf8, 0xfe, 0xff}),
                   "\\ufffd\\ufffd\\ufffd\\ufffd"},
        StringCase{"leadFollowedByLead", "\xc3\xc3\xa9", "\\ufffd\xc3\xa9"},
        StringCase{"invalidThenEscape", "\x80<", "\\ufffd\\u003c"}),
    [](const testing::TestParamInfo<StringCase>& info) { return info.param.label; });

struct WellFormedCase {
  const char* label;
  std::string text;
  std::string decoded;
};

class WellFormedUTF8Test : public testing::TestWithParam<WellFormedCase> {};

// What a JSON reader gets back: escapes are undone, so only malformed bytes
// differ from the text, one U+FFFD each, as appendJSONString writes them.
TEST_P(WellFormedUTF8Test, ReplacesEachMalformedByte) {
  EXPECT_EQ(wellFormedUTF8(GetParam().text), GetParam().decoded);
}

// Each bad byte becomes ef bf bd, the three bytes of U+FFFD, so the text can grow: "a", 80, "b"
// goes from three bytes to five. Quotation marks, controls and U+2028 come back unchanged here,
// although the writer escapes them.
INSTANTIATE_TEST_SUITE_P(
    Texts, WellFormedUTF8Test,
    testing::Values(
        WellFormedCase{"empty", "", ""},
        WellFormedCase{"escapedCharactersKept", "\"<&>\n" + std::string(1, '\0'),
                       "\"<&>\n" + std::string(1, '\0')},
        WellFormedCase{"wellFormedKept", "\xc3\xa9\xe2\x80\xa8\xf4\x8f\xbf\xbf",
                       "\xc3\xa9\xe2\x80\xa8\xf4\x8f\xbf\xbf"},
        WellFormedCase{"strayContinuation", "a\x80" "b", "a\xef\xbf\xbd" "b"},
        WellFormedCase{"truncatedThreeByte", "\xe2\x82" "a", "\xef\xbf\xbd\xef\xbf\xbd" "a"},
        WellFormedCase{"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        WellFormedCase{"leadFollowedByLead", "\xc3\xc3\xa9", "\xef\xbf\xbd\xc3\xa9"},
        WellFormedCase{"truncatedAtEnd", "x\xf0\x9f",
                       "x\xef\xbf\xbd\xef\xbf\xbd"}),
    [](const testing::TestParamInfo<WellFormedCase>& info) { return info.param.label; });

TEST(EncodeDeclsTest, EmptyListIsEmptyArray) { EXPECT_EQ(encodeDecls({}), "[]"); }

// Name and type are written even when they are empty strings. A struct without fields gets no
// "fields" member, not an empty array.
TEST(EncodeDeclsTest, LeavesOutEmptyMembersButAlwaysWritesLines) {
  GoDecl emptyStruct = record("E", "struct");
  GoDecl blank = record("", "");
  EXPECT_EQ(encodeDecls({emptyStruct, blank}),
            "[{\"name\":\"E\",\"type\":\"struct\",\"start_line\":0,\"end_line\":0},"
            "{\"name\":\"\",\"type\":\"\",\"start_line\":0,\"end_line\":0}]");
}

// Sets every member at once, in a mix that no real declaration has, to fix their order. The
// newline that ends the comment is escaped, not trimmed.
TEST(EncodeDeclsTest, WritesEveryMemberInFieldOrder) {
  GoDecl full = record("N", "method");
  full.Receiver = "*R";
  full.FullName = "(*R).N";
  full.Fields = {"A \"x\"", "B"};
  full.Methods = {"M"};
  full.DocComment = "d\n";
  full.StartLine = 3;
  full.EndLine = 14;
  EXPECT_EQ(encodeDecls({full}),
            "[{\"name\":\"N\",\"type\":\"method\",\"receiver\":\"*R\",\"full_name\":\"(*R).N\","
            "\"fields\":[\"A \\\"x\\\"\",\"B\"],\"methods\":[\"M\"],\"doc_comment\":\"d\\n\","
            "\"start_line\":3,\"end_line\":14}]");
}

TEST(EncodeDeclsTest, WritesLineNumbersExactly) {
  struct LineCase {
    std::int64_t value;
    const char* text;
  };
  // 2147483648 is one more than a signed 32-bit integer holds, so a narrowing on the way would
  // show. The smallest value has no positive counterpart in 64 bits, so it cannot be written by
  // negating it first.
  const LineCase cases[] = {
      {0, "0"},
      {-1, "-1"},
      {2147483648, "2147483648"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const LineCase& line : cases) {
    GoDecl decl = record("v", "var");
    decl.StartLine = line.value;
    decl.EndLine = line.value;
    EXPECT_EQ(encodeDecls({decl}), std::string("[{\"name\":\"v\",\"type\":\"var\",\"start_line\":") +
                                       line.text + ",\"end_line\":" + line.text + "}]");
  }
}

TEST(EncodeDeclsTest, ARecordLargerThanItsBufferIsWrittenWhole) {
  GoDecl big = record("Big", "struct");
  std::string expected = R"([{"name":"Big","type":"struct","fields":[)";
  // Each "<&>" grows from three bytes to eighteen, and each entry to at least 34 with its
  // quotation marks, so the list takes more than 7000 bytes. A size reckoned from the unescaped
  // text would fall far short.
  for (int i = 0; i < 200; ++i) {
    big.Fields.push_back("F" + std::to_string(i) + " `json:\"<&>\"`");
    if (i > 0) expected += ',';
    expected += "\"F" + std::to_string(i) + R"( `json:\"\u003c\u0026\u003e\"`")";
  }
  expected += R"(],"start_line":0,"end_line":0}])";
  EXPECT_EQ(encodeDecls({big}), expected);
}

// The three records of a small file: a package comment with characters
// that need escapes, a struct with tagged and embedded fields, a method.
TEST(EncodeDeclsTest, GeoExample) {
  GoDecl package = record("package", "package");
  package.DocComment = "Package geo has \"shapes\" & <lines>.";
  package.StartLine = package.EndLine = 1;
  GoDecl box = record("Box", "struct");
  box.Fields = {"Size \"unit\"", "Count \"unit\"", "*Base"};
  box.DocComment = "Box is a place.";
  box.StartLine = 5;
  box.EndLine = 8;
  GoDecl grow = record("Grow", "method");
  grow.Receiver = "*Box";
  grow.FullName = "(*Box).Grow";
  grow.DocComment = "Grow makes b larger.\nIt returns nothing.";
  grow.StartLine = grow.EndLine = 12;
  // In these raw strings each backslash is one that the writer must put out: the line break in the
  // last comment appears as a backslash and an "n". The pieces join into one line without blanks,
  // the commas between records standing at the ends of the first two.
  EXPECT_EQ(
      encodeDecls({package, box, grow}),
      R"([{"name":"package","type":"package","doc_comment":"Package geo has \"shapes\" \u0026 \u003clines\u003e.","start_line":1,"end_line":1},)"
      R"({"name":"Box","type":"struct","fields":["Size \"unit\"","Count \"unit\"","*Base"],"doc_comment":"Box is a place.","start_line":5,"end_line":8},)"
      R"({"name":"Grow","type":"method","receiver":"*Box","full_name":"(*Box).Grow","doc_comment":"Grow makes b larger.\nIt returns nothing.","start_line":12,"end_line":12}])");
}

}  // namespace
}  // namespace declsift::extract
