// The error collection policy as the parser applies it: stops after a bad
// first token and after a bad package clause, one syntax error per line,
// and the stop once more than ten errors are in the list.

#include <gtest/gtest.h>

#include <string>

#include "parser_test_support.h"

namespace declsift::syntax {
namespace {

using namespace std::string_literals;
using testing::ParseRun;
using testing::repeat;

struct PolicyCase {
  const char* name;
  std::string source;
  std::string error;
};

const PolicyCase kPolicyCases[] = {
    {"LexicalErrorBeforeTheFirstTokenStops", "/* \0 */ package p\nvar = )\n"s,
     "a.go:1:4: illegal character NUL"},
    {"BadPackageClauseStops", "package p q\nvar = 1\n", "a.go:1:11: expected ';', found q"},
    {"LexicalErrorRightAfterThePackageClauseStops", "package p\n@\nvar = 1\n",
     "a.go:2:1: illegal character U+0040 '@'"},
    {"SecondSyntaxErrorOnALineIsDiscarded", "package p\nvar x = f(a b c)\nvar = 1\n",
     "a.go:2:13: missing ',' in argument list (and 1 more errors)"},
    {"SyntaxErrorOnTheLineOfALexicalErrorIsDiscarded", "package p\nvar x = @ + )\n",
     "a.go:2:9: illegal character U+0040 '@'"},
    {"LexicalErrorsAreNeverDiscarded", "package p\nvar x = 1 " + repeat("@", 12) + "\n",
     "a.go:2:11: illegal character U+0040 '@' (and 11 more errors)"},
    {"ElevenErrorsThenStop", "package p\n" + repeat("var = 1\n", 30),
     "a.go:2:5: expected 'IDENT', found '=' (and 10 more errors)"},
    {"LexicalErrorsCountTowardsTheStop",
     "package p\nvar x = 1 " + repeat("@", 11) + "\nvar = 1\nvar = 2\n",
     "a.go:2:11: illegal character U+0040 '@' (and 10 more errors)"},
    {"MissingCommaBeforeNewline", "package p\nvar x = []int{\n\t1\n}\n",
     "a.go:3:3: missing ',' before newline in composite literal"},
    {"ExplicitSemicolonIsQuoted", "package p\nvar x = ;\n",
     "a.go:2:9: expected operand, found ';'"},
    {"LiteralIsQuotedAsWritten", "package p\nvar x = f(1 \"two\")\n",
     "a.go:2:13: missing ',' in argument list"},
    {"FoundTextOnlyForTheCurrentToken", "package p\nfunc f() { a, b }\n",
     "a.go:2:12: expected 1 expression"},
};

class ErrorPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(ErrorPolicy, GivesTheReferenceErrorText) {
  ParseRun run(GetParam().source);
  EXPECT_EQ(run.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Parser, ErrorPolicy, ::testing::ValuesIn(kPolicyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorPolicy, StoppedParseScansNoFurther) {
  // After the stop, the illegal characters later in the file are never
  // scanned, so they add nothing.
  ParseRun run("package p\n" + repeat("var = 1\n", 12) + repeat("@", 5) + "\n");
  EXPECT_EQ(run.error(), "a.go:2:5: expected 'IDENT', found '=' (and 10 more errors)");
}

TEST(ErrorPolicy, RecoveryAlwaysMakesProgress) {
  // Junk of every kind of token must end in errors, not in a loop.
  const char* junk[] = {
      "package p\n"
      "func f() { ) ] } ) ] } case default : , ; }\n",
      "package p\n"
      "var x = ((((((((((((",
      "package p\n"
      "type T struct { ( ( ( * * [ [ map chan",
      "package p\n"
      "func f() { for ; ; ; ; { if { switch { select { ",
      "package p\n"
      "func (",
      "package p\n"
      "import ( . . . \"x\" _ y z"};
  for (const char* source : junk) {
    ParseRun run(source);
    EXPECT_NE(run.error(), "") << source;
  }
}

}  // namespace
}  // namespace declsift::syntax
