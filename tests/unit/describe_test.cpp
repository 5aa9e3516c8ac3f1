#include "extract/describe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "extract/json_writer.h"
#include "first_error_parts.h"

namespace declsift::extract {
namespace {

struct FailureCase {
  const char* label;
  std::string source;
  std::string failureText;
  FirstParseError firstError;
};

class DescribeFailureTest : public testing::TestWithParam<FailureCase> {};

// Whatever was gathered from the declarations before the error is dropped.
TEST_P(DescribeFailureTest, ReportsOnlyTheErrors) {
  Description description = describeSource(GetParam().source, "dir/a.go");
  EXPECT_TRUE(description.failed);
  EXPECT_EQ(description.exitStatus, 3);
  EXPECT_TRUE(description.records.empty());
  EXPECT_EQ(description.failureText, GetParam().failureText);
  const FirstParseError& expected = GetParam().firstError;
  EXPECT_EQ(firstErrorParts(description.firstError), firstErrorParts(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DescribeFailureTest,
    testing::Values(
        FailureCase{"emptyFile", "", "dir/a.go:1:1: expected 'package', found 'EOF'",
                    {"dir/a.go", 1, 1, "expected 'package', found 'EOF'", 0}},
        FailureCase{"afterGoodDeclarations",
                    "// Package p.\npackage p\n\n// A is fine.\nvar A = 1\n//line x.go:0\nvar B = 2\n",
                    "dir/a.go:6:13: invalid line number: 0",
                    {"dir/a.go", 6, 13, "invalid line number: 0", 0}},
        FailureCase{"errorUnderDirective", "package p\n//line :7\nvar A = 1\x01\n",
                    "7: illegal character U+0001", {"", 7, 0, "illegal character U+0001", 0}},
        // The parts keep a ':' of the file name that the text cannot tell
        // from a separator.
        FailureCase{"colonInDirectiveName", "package p\n//line a:b.go:3:4\nvar x = \"a\nb",
                    "dir/a:b.go:3:12: string literal not terminated (and 1 more errors)",
                    {"dir/a:b.go", 3, 12, "string literal not terminated", 1}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

// The package comment's group also documents F, three lines below it.
TEST(DescribeSourceTest, PackageRecordComesFirst) {
  Description description = describeSource(
      "// Package p.\npackage p\n\nfunc F() {}\n// Late.\nvar V = 1\n", "a.go");
  ASSERT_FALSE(description.failed);
  EXPECT_EQ(encodeDecls(description.records),
            R"([{"name":"package","type":"package","doc_comment":"Package p.","start_line":1,"end_line":1},)"
            R"({"name":"F","type":"func","full_name":"F","doc_comment":"Package p.","start_line":4,"end_line":4},)"
            R"({"name":"V","type":"var","doc_comment":"Late.","start_line":6,"end_line":6}])");
}

TEST(DescribeSourceTest, FileWithoutDeclarationsGivesEmptyList) {
  Description description = describeSource("package p\n\nimport \"fmt\"\n", "a.go");
  EXPECT_FALSE(description.failed);
  EXPECT_EQ(description.exitStatus, 0);
  EXPECT_TRUE(description.records.empty());
  EXPECT_EQ(description.failureText, "");
}

// The tool writes the document without building the records. Both ways must
// give the same bytes, for every fixture and for a large document. Returns
// whether the parse failed.
bool expectSameDocument(const std::string& source, const std::string& path) {
  Description description = describeSource(source, path);
  EncodedDescription encoded = encodeSource(source, path);
  EXPECT_EQ(encoded.failed, description.failed) << path;
  EXPECT_EQ(encoded.exitStatus, description.exitStatus) << path;
  EXPECT_EQ(encoded.failureText, description.failureText) << path;
  EXPECT_EQ(firstErrorParts(encoded.firstError), firstErrorParts(description.firstError)) << path;
  EXPECT_EQ(encoded.document, description.failed ? "" : encodeDecls(description.records)) << path;
  return description.failed;
}

TEST(EncodeSourceTest, GivesTheDocumentOfTheRecordsForEveryFixture) {
  int files = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(DECLSIFT_TEST_DATA) + "/golden")) {
    if (entry.path().extension() != ".go") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    expectSameDocument(source, entry.path().filename().string());
    ++files;
  }
  EXPECT_GT(files, 0);
}

// One comment documents a whole group of names, and escapes make texts
// longer than their source: the document outgrows its first allocation.
TEST(EncodeSourceTest, GivesTheDocumentOfTheRecordsOfALargeFile) {
  std::string source = "// Package p.\npackage p\n";
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    source += "// T" + n + " <doc> & \"more\".\ntype T" + n + " struct{ A, B int `x:\"" + n +
              "\"` }\nfunc (t *T" + n + ") M() {}\nvar v" + n + ", w" + n + " = 1, 2\n";
  }
  source += "// <<<<<<<<\nvar g";
  for (int i = 0; i < 5000; ++i) source += std::to_string(i) + ", g";
  source += " int\n";
  EXPECT_FALSE(expectSameDocument(source, "p.go"));
}

}  // namespace
}  // namespace declsift::extract
