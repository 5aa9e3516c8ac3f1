/*
 * Checks the exact bytes that the JSON encoding of declaration records produces, from single
 * strings up to whole arrays. One table feeds texts to appendJSONString; a second feeds
 * wellFormedUTF8, which must replace malformed bytes in the same way but leave the escaping out.
 * The record tests fill GoDecl values by hand and compare the result of encodeDecls with a
 * complete literal, so key order, omitted members and the lack of spaces are all fixed. The tests
 * share no state and can run in any order.
 */
#include "extract/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace declsift::extract {
namespace {

// The label becomes the end of the GoogleTest name, so it must be unique in its table and hold
// only letters, digits and underscores. The text is a std::string because a case may contain a NUL
// byte, at which a C string would end.
struct StringCase {
  const char* label;
  std::string text;
  std::string json;  // without the enclosing quotation marks
};

class AppendJSONStringTest : public testing::TestWithParam<StringCase> {};

TEST_P(AppendJSONStringTest, WritesExactBytes) {
  // The buffer starts non-empty, so that overwriting it instead of appending would fail.
  std::string out = "x";
  appendJSONString(out, GetParam().text);
  EXPECT_EQ(out, "x\"" + GetParam().json + "\"");
}

// Takes ints because values such as 0xf5 do not fit a signed char, and a braced list of char would
// reject them as narrowing.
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

// The expected value holds no JSON escapes, so a replacement appears as the three bytes EF BF BD.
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

// The NUL is added through std::string(1, '\0'), because converting a literal stops at its first
// NUL.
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

// Members not set here keep GoDecl's defaults; the tests below rely on these being empty texts,
// empty lists and zero lines.
GoDecl record(std::string name, std::string type) {
  GoDecl decl;
  decl.Name = std::move(name);
  decl.Type = std::move(type);
  return decl;
}

TEST(EncodeDeclsTest, EmptyListIsEmptyArray) { EXPECT_EQ(encodeDecls({}), "[]"); }

// Name and type are written even when empty, but an empty list or text among the other members
// drops its key. So a struct without fields has no "fields" key rather than an empty array.
TEST(EncodeDeclsTest, LeavesOutEmptyMembersButAlwaysWritesLines) {
  GoDecl emptyStruct = record("E", "struct");
  GoDecl blank = record("", "");
  EXPECT_EQ(encodeDecls({emptyStruct, blank}),
            "[{\"name\":\"E\",\"type\":\"struct\",\"start_line\":0,\"end_line\":0},"
            "{\"name\":\"\",\"type\":\"\",\"start_line\":0,\"end_line\":0}]");
}

// Strings inside arrays need the same escaping as plain members: the field A "x" must come out
// with a backslash before each quotation mark.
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
  // 2147483648 is one more than a signed 32-bit integer holds, so narrowing on the way out would
  // show. The smallest 64-bit value has no positive counterpart, so negating it before printing
  // its digits would overflow.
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
  EXPECT_EQ(
      encodeDecls({package, box, grow}),
      R"([{"name":"package","type":"package","doc_comment":"Package geo has \"shapes\" \u0026 \u003clines\u003e.","start_line":1,"end_line":1},)"
      R"({"name":"Box","type":"struct","fields":["Size \"unit\"","Count \"unit\"","*Base"],"doc_comment":"Box is a place.","start_line":5,"end_line":8},)"
      R"({"name":"Grow","type":"method","receiver":"*Box","full_name":"(*Box).Grow","doc_comment":"Grow makes b larger.\nIt returns nothing.","start_line":12,"end_line":12}])");
}

}  // namespace
}  // namespace declsift::extract
