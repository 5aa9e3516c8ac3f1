// How the parser records comments and forms comment groups: trailing
// groups after a token on its line, ordinary groups across adjacent lines,
// and any token (automatic semicolons included) between comments ending a
// group. Lines are physical: line directives do not move them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_test_support.h"

namespace declsift::syntax {
namespace {

using testing::ParseRun;
using Groups = std::vector<std::vector<std::string>>;

Groups groupsOf(const ParseRun& run) {
  Groups groups;
  for (const CommentGroup& group : run.file.commentGroups) {
    std::vector<std::string> texts;
    for (std::uint32_t i = group.first; i < group.first + group.count; ++i) {
      const Comment& comment = run.file.comments[i];
      texts.push_back(
          run.source.substr(static_cast<std::size_t>(comment.start),
                            static_cast<std::size_t>(comment.sourceEnd - comment.start)));
    }
    groups.push_back(texts);
  }
  return groups;
}

struct GroupCase {
  const char* name;
  const char* source;
  Groups groups;
};

const GroupCase kGroupCases[] = {
    {"TrailingThenOrdinaryThenAfterBlankLine",
     "package p\nvar x = 1 // a\n// b\n// c\n\n// d\nvar y int\n",
     {{"// a"}, {"// b", "// c"}, {"// d"}}},
    {"FirstCommentsOfTheFileAreOrdinary",
     "// a\n// b\n\n/* c */\npackage p\n",
     {{"// a", "// b"}, {"/* c */"}}},
    {"BlockCommentJoinsCommentOnItsLastLine",
     "package p\n/* a\n\n*/ // b\nvar x int\n",
     {{"/* a\n\n*/", "// b"}}},
    {"BlockCommentJoinsCommentOnTheLineAfterItsLast",
     "package p\n/* a\n\n*/\n// b\nvar x int\n",
     {{"/* a\n\n*/", "// b"}}},
    {"LineOfCodeBetweenEndsTheGroup", "package p\n// a\nvar x int\n// b\n", {{"// a"}, {"// b"}}},
    {"BlockCommentsSideBySideTrailCode",
     "package p\nvar x = 1 /* a */ /* b */\n// c\n",
     {{"/* a */", "/* b */"}, {"// c"}}},
    {"TokenBetweenCommentsOnOneLineEndsTheGroup",
     "package p\nvar /* a */ x /* b */ int\n",
     {{"/* a */"}, {"/* b */"}}},
    {"TrailingGroupStopsAtTheEndOfItsLine",
     "package p\nvar x = 1 /* a */\n/* b */\n",
     {{"/* a */"}, {"/* b */"}}},
    {"MultiLineBlockCommentAfterCodeEndsTheLine",
     // The semicolon after x comes after the first comment that spans a
     // line break, so the last comment opens a group of its own.
     "package p\nvar x = 1 /* a */ /* b\n*/ // c\n",
     {{"/* a */", "/* b\n*/"}, {"// c"}}},
    {"TrailingGroupTakesNoCommentFromTheNextLine",
     "package p\nvar x = f(1, /* a */\n// b\n2)\n",
     {{"/* a */"}, {"// b"}}},
    {"OrdinaryGroupTakesTheNextLine",
     "package p\nvar x = f(1,\n/* a */\n// b\n2)\n",
     {{"/* a */", "// b"}}},
    {"CommentsInsideBodiesAndAfterTheLastDeclaration",
     "package p\nfunc f() {\n\t// a\n\tx()\n}\n\n// z\n",
     {{"// a"}, {"// z"}}},
    {"LineDirectivesDoNotChangeTheGrouping",
     "package p\n// a\n//line other.go:100\n// b\nvar x int\n",
     {{"// a", "//line other.go:100", "// b"}}},
};

class CommentGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(CommentGroups, FollowPhysicalLinesAndTokens) {
  ParseRun run(GetParam().source);
  EXPECT_EQ(run.error(), "");
  EXPECT_EQ(groupsOf(run), GetParam().groups);
}

INSTANTIATE_TEST_SUITE_P(Parser, CommentGroups, ::testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Comments, EndExcludesRemovedCarriageReturns) {
  ParseRun run("package p\r\n// a\r\n/* b\r\n*/\r\n");
  ASSERT_EQ(run.file.comments.size(), 2u);
  const Comment& line = run.file.comments[0];
  EXPECT_EQ(line.start, 11);
  EXPECT_EQ(line.sourceEnd, 16);  // the carriage return before the line feed
  EXPECT_EQ(line.end, 15);
  const Comment& block = run.file.comments[1];
  EXPECT_EQ(block.sourceEnd - block.start, 8);
  EXPECT_EQ(block.end - block.start, 7);
  EXPECT_EQ(commentText(run.source, block), "/* b\n*/");
}

TEST(Comments, EveryCommentBelongsToOneGroupInSourceOrder) {
  ParseRun run("// a\npackage p // b\n/* c */ import \"x\" // d\n\n// e\n");
  std::uint32_t next = 0;
  for (const CommentGroup& group : run.file.commentGroups) {
    EXPECT_EQ(group.first, next);
    EXPECT_GT(group.count, 0u);
    next += group.count;
  }
  EXPECT_EQ(next, run.file.comments.size());
  EXPECT_EQ(run.file.comments.size(), 5u);
}

}  // namespace
}  // namespace declsift::syntax
