#include "extract/describe.h"

#include <gtest/gtest.h>

#include <string>

#include "extract/json_writer.h"

namespace declsift::extract {
namespace {

struct FailureCase {
  const char* label;
  std::string source;
  std::string failureText;
};

class DescribeFailureTest : public testing::TestWithParam<FailureCase> {};

// Whatever was gathered from the declarations before the error is dropped.
TEST_P(DescribeFailureTest, ReportsOnlyTheErrors) {
  Description description = describeSource(GetParam().source, "dir/a.go");
  EXPECT_TRUE(description.failed);
  EXPECT_EQ(description.exitStatus, 3);
  EXPECT_TRUE(description.records.empty());
  EXPECT_EQ(description.failureText, GetParam().failureText);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DescribeFailureTest,
    testing::Values(
        FailureCase{"emptyFile", "", "dir/a.go:1:1: expected 'package', found 'EOF'"},
        FailureCase{"afterGoodDeclarations",
                    "// Package p.\npackage p\n\n// A is fine.\nvar A = 1\n//line x.go:0\nvar B = 2\n",
                    "dir/a.go:6:13: invalid line number: 0"},
        FailureCase{"errorUnderDirective", "package p\n//line :7\nvar A = 1\x01\n",
                    "7: illegal character U+0001"}),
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

}  // namespace
}  // namespace declsift::extract
