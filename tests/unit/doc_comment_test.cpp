/*
 * Checks how comments become documentation: which ones count as directives, what text a list of
 * comments gives, and which comment group documents an offset. The first two use tables of cases
 * with exact results. The third has no expected values written down: DocumentationIndex is
 * compared with lastQualifyingGroup and extractDocComment on random files. One generator builds
 * the comments, groups and position table itself, while the other writes Go text and lets the
 * parser supply them. Either way the table is complete before the index is built over it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "extract/doc_comment.h"
#include "extract/doc_text.h"
#include "syntax/parser.h"

namespace declsift::extract {
namespace {

struct DirectiveCase {
  // The comment's text without its leading "//", so a space or tab after the marker is part of the
  // input.
  const char* afterMarker;
  bool directive;
};

class CommentDirectiveTest : public testing::TestWithParam<DirectiveCase> {};

TEST_P(CommentDirectiveTest, Classifies) {
  EXPECT_EQ(isCommentDirective(GetParam().afterMarker), GetParam().directive)
      << GetParam().afterMarker;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CommentDirectiveTest,
    testing::Values(DirectiveCase{"go:generate stringer", true},
                    DirectiveCase{"go:build linux", true},
                    DirectiveCase{"nolint:errcheck", true},
                    DirectiveCase{"line 12", true},
                    DirectiveCase{"line a.go:3", true},
                    DirectiveCase{"export Run", true},
                    DirectiveCase{"extern f", true},
                    DirectiveCase{"go:X", false},        // upper case after the colon
                    DirectiveCase{"a1:9!?", true},       // only one byte after the colon counts
                    DirectiveCase{"go:", false},         // nothing after the colon
                    DirectiveCase{":x", false},          // colon first
                    DirectiveCase{"Note: later", false},
                    DirectiveCase{"go: x", false},
                    DirectiveCase{"fixme(api): later", false},
                    DirectiveCase{"nolint", false},
                    DirectiveCase{"line", false},
                    DirectiveCase{"lines 12", false},
                    DirectiveCase{"exports Run", false},
                    DirectiveCase{"\tgo:x", false},
                    DirectiveCase{"", false}));

struct TextCase {
  const char* label;
  // Whole comments with their markers, in source order, as one group would hold them.
  std::vector<std::string> comments;
  std::string text;
};

class DocumentationTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(DocumentationTextTest, Builds) {
  EXPECT_EQ(documentationText(GetParam().comments), GetParam().text);
}

// In sixLineComments, "//" and "// " both give empty lines, which merge into one, and the
// go:generate line disappears without leaving a line. ASCII blanks are cut at the end of each
// line, but Unicode spaces only at the two ends of the whole text, which is why the no-break space
// survives at an inner line end. Some literals are split before the letter a because a \x escape
// would otherwise take it as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Groups, DocumentationTextTest,
    testing::Values(
        TextCase{"sixLineComments",
                 {"// Server handles requests.   ", "//", "// ", "//   Options:", "//\t- verbose",
                  "//go:generate stringer"},
                 "Server handles requests.\n\n  Options:\n\t- verbose"},
        TextCase{"fourLineBlock",
                 {"/*\n * Cache keeps entries.\n *\n */"},
                 "* Cache keeps entries.\n *"},
        TextCase{"directiveLeavesNoLine", {"// A", "//go:generate x", "// B"}, "A\nB"},
        TextCase{"spaceAfterMarkerIsNoDirective", {"// go:generate x"}, "go:generate x"},
        TextCase{"onlyOneSpaceRemoved", {"// a", "//   b"}, "a\n  b"},
        TextCase{"tabAfterMarkerKept", {"// a", "//\tb"}, "a\n\tb"},
        TextCase{"directivesOnly", {"//go:noinline", "//line x.go:4", "//export F"}, ""},
        TextCase{"emptyLineComments", {"//", "//", "// "}, ""},
        TextCase{"runsOfEmptyLinesBecomeOne", {"//", "// a", "//", "//", "// b", "//", "//"},
                 "a\n\nb"},
        TextCase{"emptyLinesInsideBlock", {"/*\na\n\n\n\nb\n\n*/"}, "a\n\nb"},
        TextCase{"emptyBlock", {"/**/"}, ""},
        TextCase{"blockKeepsInnerMarkers", {"/*// x*/"}, "// x"},
        TextCase{"blockThenLine", {"/* a */", "// b"}, "a\nb"},
        TextCase{"leadingWhiteSpaceOfFirstLineTrimmed", {"/*  \t a\n   b */"}, "a\n   b"},
        TextCase{"carriageReturnsAtLineEnds", {"/* a\r\n b\r\n*/", "// c\r"}, "a\n b\n\nc"},
        TextCase{"carriageReturnInsideLineKept", {"/*a*\r/b*/"}, "a*\r/b"},
        TextCase{"verticalTabAndFormFeedTrimmedAtEnds", {"//\v", "// a", "// b\f"}, "a\nb"},
        TextCase{"noBreakSpaceAtEndsTrimmed", {"// \xc2\xa0" "a\xc2\xa0"}, "a"},
        TextCase{"noBreakSpaceAtInnerLineEndKept", {"// a\xc2\xa0", "// b"}, "a\xc2\xa0\nb"},
        TextCase{"otherUnicodeSpacesTrimmed",
                 {"// \xe3\x80\x80\xc2\x85" "a\xe2\x80\xa8\xe2\x80\x8a\xe1\x9a\x80"}, "a"},
        TextCase{"nonSpacesNearSpacesKept", {"// \xe2\x80\x8b" "a\xe2\x80\x8b"},
                 "\xe2\x80\x8b" "a\xe2\x80\x8b"},
        TextCase{"invalidByteStopsTrim", {"// \xa0 a \x80", "//\xc2"}, "\xa0 a \x80\n\xc2"},
        TextCase{"invalidByteBeforeSpaceStopsTrim", {"// a\x80\xc2\xa0"}, "a\x80"}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.label; });

// A random file of code lines, blank lines, line comments, trailing
// comments, block comments (some with CR LF line ends) and line directives
// that move reported lines up and down, with its comments and table built
// directly, so that the index can be checked against the plain backward
// visit without depending on the parser.
struct RandomFile {
  std::string source;
  std::vector<syntax::Comment> comments;
  // Each group is a first index into comments and a count, so the groups mean nothing without that
  // vector.
  std::vector<syntax::CommentGroup> groups;
  // A pointer, because the table is made with the size of the text, which is known only once all
  // lines are written.
  std::unique_ptr<source::PositionTable> table;
  // Offsets at which the index is queried: each line start, each comment's end and the end of the
  // text.
  std::vector<source::Offset> probes;
};

RandomFile randomFile(std::mt19937& random, bool withDirectives) {
  RandomFile file;
  std::string& text = file.source;
  std::vector<source::LineDirective> directives;
  // Gives 0 to n - 1. Plain remainder is used because the results of the standard distributions
  // differ between libraries, while mt19937 gives the same numbers everywhere; a failing round can
  // thus be repeated.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto addComment = [&](std::string comment) {
    source::Offset start = static_cast<source::Offset>(text.size());
    text += comment;
    source::Offset length = static_cast<source::Offset>(std::erase(comment, '\r'), comment.size());
    // The second value leaves out carriage returns and the third is the real end in the source;
    // they differ only for blocks with CR LF line ends.
    file.comments.push_back({start, start + length, static_cast<source::Offset>(text.size())});
  };
  int lines = 5 + pick(60);
  for (int line = 0; line < lines; ++line) {
    file.probes.push_back(static_cast<source::Offset>(text.size()));
    int kind = pick(8);
    // Both directive kinds turn into ordinary line comments, so the table gets no directives and
    // reported lines equal physical ones.
    if (!withDirectives && (kind == 5 || kind == 6)) kind = 2;
    switch (kind) {
      case 0: break;
      case 1: text += "x = 1"; break;
      case 2: addComment("// note " + std::to_string(pick(3))); break;
      case 3: text += "y "; addComment("// trailing"); break;
      case 4: {
        std::string block = "/* block";
        const char* lineEnd = pick(2) == 0 ? "\n" : "\r\n";
        for (int i = pick(4); i > 0; --i) block += std::string(lineEnd) + "more";
        addComment(block + std::string(lineEnd) + "*/");
        break;
      }
      case 5: {
        std::int64_t target = 1 + pick(70);
        addComment("//line f.go:" + std::to_string(target));
        // A line-comment directive takes effect on the next line. The newline is not written yet,
        // so the offset is one past it: if the comment ends at 40, the directive starts at 41.
        directives.push_back({static_cast<source::Offset>(text.size()) + 1, "f.go", target, 0});
        break;
      }
      case 6: {
        std::int64_t target = 1 + pick(70);
        addComment("/*line g.go:" + std::to_string(target) + "*/");
        // The block form takes effect right after the comment, so the z that follows already has
        // the new line number although it is on the same physical line.
        directives.push_back({static_cast<source::Offset>(text.size()), "g.go", target, 0});
        text += "z";
        break;
      }
      default: addComment("//go:noinline"); break;
    }
    text += '\n';
  }
  file.table = std::make_unique<source::PositionTable>("r.go", text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The text ends with a newline, so the last start added equals the size of the text and stands
    // for an empty final line.
    if (text[i] == '\n') file.table->addLineStart(static_cast<source::Offset>(i + 1));
  }
  for (source::LineDirective& directive : directives) file.table->addDirective(directive);
  // Cuts the comments into runs of one to three, whatever code or blank lines lie between them.
  // The last run is clipped: with seven comments and draws of 3, 3 and 2, the groups hold 3, 3 and
  // 1.
  for (std::uint32_t first = 0; first < file.comments.size();) {
    std::uint32_t count = 1 + static_cast<std::uint32_t>(pick(3));
    count = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(file.comments.size()) - first);
    file.groups.push_back({first, count});
    first += count;
  }
  // For blocks with carriage returns this end falls short of the real one, so the probe lands
  // inside the comment.
  for (const syntax::Comment& comment : file.comments) file.probes.push_back(comment.end);
  file.probes.push_back(static_cast<source::Offset>(text.size()));
  return file;
}

// Files without line directives take the index's search by offsets, the
// others its sorted end lines.
TEST(DocumentationIndexTest, AgreesWithBackwardVisitOnRandomFiles) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 800; ++round) {
    // Even rounds have line directives and odd ones do not, so both ways of searching get 400
    // files.
    RandomFile file = randomFile(random, round % 2 == 0);
    FileComments comments{file.source, file.comments, file.groups};
    DocumentationIndex index(comments, *file.table);
    for (source::Offset probe : file.probes) {
      // The group is compared before the text, since two different groups can have equal text. The
      // first mismatch ends the test and prints the whole file.
      ASSERT_EQ(index.documentingGroup(probe), lastQualifyingGroup(comments, probe, *file.table))
          << "round " << round << " offset " << probe << "\n" << file.source;
      ASSERT_EQ(index.documentation(probe), extractDocComment(comments, probe, *file.table));
    }
  }
}

// The parser has to be given a sink, but this test needs only the comments and the positions.
struct IgnoreDeclarations : syntax::DeclarationSink {
  void declaration(const syntax::Decl&) override {}
};

// A random Go file that parses: declarations with and without trailing
// comments, comment lines and blocks, directives, comments in bodies and
// line directives in both forms.
std::string randomGoFile(std::mt19937& random, bool withDirectives) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string text = pick(2) == 0 ? "package p\n" : "// Package p.\npackage p\n";
  int lines = 5 + pick(80);
  for (int i = 0; i < lines; ++i) {
    // The line index goes into names and comment texts, so declarations stay distinct and a wrong
    // match shows which comment was taken.
    std::string n = std::to_string(i);
    int kind = pick(10);
    if (!withDirectives && (kind == 5 || kind == 6)) kind = 3;
    switch (kind) {
      case 0: text += "\n"; break;
      case 1: text += "var v" + n + " = 1\n"; break;
      case 2: text += "var t" + n + " = 1 // trailing " + n + "\n"; break;
      case 3: text += "// comment " + n + "\n"; break;
      // Adds up to two empty lines, so the block covers two to four lines and its start and end
      // lines differ.
      case 4: text += "/* block " + n + "\n" + std::string(pick(3), '\n') + "*/\n"; break;
      case 5: text += "//line f.go:" + std::to_string(1 + pick(90)) + "\n"; break;
      // The directive stands before the declaration on the same line, so the reported line changes
      // in the middle of a physical line.
      case 6: text += "/*line g.go:" + std::to_string(1 + pick(90)) + "*/var w" + n + " = 2\n"; break;
      case 7: text += "func f" + n + "() {\n\t// inside " + n + "\n}\n"; break;
      case 8: text += "type T" + n + " struct{} /* a */ /* b */\n"; break;
      default: text += "//go:noinline\n"; break;
    }
  }
  return text;
}

TEST(DocumentationIndexTest, AgreesWithBackwardVisitOnParsedFiles) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string text = randomGoFile(random, round % 2 == 0);
    source::PositionTable table("r.go", static_cast<source::Offset>(text.size()));
    syntax::ErrorList errors(table);
    IgnoreDeclarations sink;
    // Parsing also fills the table with line starts and directives, so the index and the probes
    // can only be made after it.
    syntax::ParsedFile file = syntax::parseFile(text, table, errors, sink);
    // Stops if the generated text is not valid Go, since the comparison is meant for files that
    // parse.
    ASSERT_TRUE(errors.empty()) << errors.render() << "\n" << text;
    FileComments comments{text, file.comments, file.commentGroups};
    DocumentationIndex index(comments, table);
    // The answer depends only on the probe's reported line, which changes
    // only at line starts and just after a comment (a block directive).
    std::vector<source::Offset> probes = table.lineStarts();
    for (const syntax::Comment& comment : file.comments) probes.push_back(comment.sourceEnd);
    probes.push_back(static_cast<source::Offset>(text.size()));
    for (source::Offset probe : probes) {
      ASSERT_EQ(index.documentingGroup(probe), lastQualifyingGroup(comments, probe, table))
          << "round " << round << " offset " << probe << "\n" << text;
      ASSERT_EQ(index.documentation(probe), extractDocComment(comments, probe, table));
    }
  }
}

}  // namespace
}  // namespace declsift::extract
