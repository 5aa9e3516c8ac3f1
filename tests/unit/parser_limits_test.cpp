// The two depth limits: syntax nested more than 100,000 levels stops the
// parse, and scopes nested more than 1,000 deep give an error once the
// declarations are parsed. Each shape of nesting is tried on both sides of
// its limit, and far beyond it, where the parse must neither crash nor
// take long.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "parser_test_support.h"

namespace declsift::syntax {
namespace {

using testing::ParseRun;
using testing::repeat;

constexpr int kNestingLimit = 100'000;
constexpr const char* kNestingError = "exceeded max nesting depth";
constexpr const char* kScopeError = "exceeded max scope depth during object resolution";

// A source whose deepest nesting is `levels(n)` = n + extra levels.
struct NestingShape {
  const char* name;
  std::function<std::string(int)> source;
  // Levels that the shape adds besides its n repetitions: the operand
  // at the bottom, the statement or expression around it.
  int extra;
};

const NestingShape kNestingShapes[] = {
    {"PointerTypes", [](int n) { return "package p\nvar x " + repeat("*", n) + "int\n"; }, 1},
    {"SliceTypes", [](int n) { return "package p\nvar x " + repeat("[]", n) + "int\n"; }, 1},
    {"MapValues", [](int n) { return "package p\nvar x " + repeat("map[int]", n) + "int\n"; }, 1},
    {"Channels", [](int n) { return "package p\nvar x " + repeat("chan ", n) + "int\n"; }, 1},
    {"FuncResults", [](int n) { return "package p\nvar x " + repeat("func() ", n) + "int\n"; }, 1},
    {"ParenthesisedTypes",
     [](int n) { return "package p\nvar x " + repeat("(", n) + "int" + repeat(")", n) + "\n"; }, 1},
    {"UnaryOperators", [](int n) { return "package p\nvar x = " + repeat("^", n) + "1\n"; }, 2},
    {"ParenthesisedExpressions",
     [](int n) { return "package p\nvar x = " + repeat("(", n) + "1" + repeat(")", n) + "\n"; }, 2},
    {"BinaryChain", [](int n) { return "package p\nvar x = 1" + repeat("+1", n) + "\n"; }, 2},
    {"SelectorChain", [](int n) { return "package p\nvar x = a" + repeat(".b", n) + "\n"; }, 2},
    {"CallChain", [](int n) { return "package p\nvar x = f" + repeat("()", n) + "\n"; }, 2},
    {"LiteralValues",
     [](int n) { return "package p\nvar x = T" + repeat("{", n) + repeat("}", n) + "\n"; }, 2},
    {"Blocks",
     [](int n) { return "package p\nfunc f() {" + repeat("{", n) + repeat("}", n) + "}\n"; }, 0},
    {"IfStatements",
     // Each if is a statement and an if statement: two levels.
     [](int n) {
       int ifs = n / 2;
       return "package p\nfunc f() {" + repeat("if x {", ifs) + repeat("}", ifs) + "}\n";
     },
     0},
    {"ElseIfChain",
     [](int n) { return "package p\nfunc f() { if x {}" + repeat(" else if x {}", n) + " }\n"; },
     4},
};

std::string nestingSource(const NestingShape& shape, int levels) {
  return shape.source(levels - shape.extra);
}

class Nesting : public ::testing::TestWithParam<NestingShape> {};

TEST_P(Nesting, JustBelowTheLimitParses) {
  ParseRun run(nestingSource(GetParam(), kNestingLimit - 10));
  EXPECT_EQ(run.error().find(kNestingError), std::string::npos) << run.error();
}

TEST_P(Nesting, JustBeyondTheLimitStopsTheParse) {
  // The shapes with two levels per step (if statements) cannot reach an
  // odd level; they overshoot by one.
  ParseRun run(nestingSource(GetParam(), kNestingLimit + 2));
  std::string error = run.error();
  EXPECT_NE(error.find(kNestingError), std::string::npos) << error;
  EXPECT_EQ(error.find("more errors"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Parser, Nesting, ::testing::ValuesIn(kNestingShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NestingLimit, IsExactAtTheLevelThatPassesIt) {
  // 100,000 pointer types and the base type: exactly at the limit.
  EXPECT_EQ(ParseRun("package p\nvar x " + repeat("*", kNestingLimit - 1) + "int\n").error(), "");
  // One more: the base type is the level too many.
  EXPECT_EQ(ParseRun("package p\nvar x " + repeat("*", kNestingLimit) + "int\n").error(),
            "a.go:2:100007: exceeded max nesting depth");
}

TEST(NestingLimit, AMillionLevelsStopCleanly) {
  const std::string sources[] = {
      "package p\nvar x = " + repeat("(", 1'000'000) + "1\n",
      "package p\nfunc f() {" + repeat("{", 1'000'000) + "\n",
      "package p\nfunc f() {" + repeat("if x {", 1'000'000) + "\n",
      "package p\nvar x " + repeat("*", 1'000'000) + "int\n",
      "package p\nvar x = T" + repeat("{", 1'000'000) + "\n",
  };
  for (const std::string& source : sources) {
    ParseRun run(source);
    EXPECT_NE(run.error().find(kNestingError), std::string::npos) << run.error();
    // The parse stopped: no scope error is added after it.
    EXPECT_EQ(run.error().find(kScopeError), std::string::npos) << run.error();
  }
}

// A source whose scopes nest `perStep` deeper with each of its n steps.
struct ScopeShape {
  const char* name;
  std::function<std::string(int)> source;
  int deepestOk;     // the largest n whose deepest scope is at most 990 levels deep
  int firstFailing;  // the smallest n whose deepest scope is 1,001 levels deep
  const char* error;
};

const ScopeShape kScopeShapes[] = {
    // package 1, function 2, each block one more
    {"Blocks",
     [](int n) { return "package p\nfunc f() {" + repeat("{", n) + repeat("}", n) + "}\n"; }, 988,
     999, "a.go:2:1009"},
    // the if and its block
    {"IfStatements",
     [](int n) { return "package p\nfunc f() {" + repeat("if x {", n) + repeat("}", n) + "}\n"; },
     494, 500, "a.go:2:3005"},
    {"ElseBlocks",
     [](int n) {
       return "package p\nfunc f() {" + repeat("if x {} else {", n) + repeat("}", n) + "}\n";
     },
     494, 500, "a.go:2:6997"},
    // each else-if inside the scope of the if before it
    {"ElseIfChain",
     [](int n) { return "package p\nfunc f() { if x {}" + repeat(" else if x {}", n) + " }\n"; },
     986, 997, "a.go:2:12978"},
    {"ForStatements",
     [](int n) { return "package p\nfunc f() {" + repeat("for {", n) + repeat("}", n) + "}\n"; },
     494, 500, "a.go:2:2506"},
    {"RangeStatements",
     [](int n) {
       return "package p\nfunc f() {" + repeat("for range x {", n) + repeat("}", n) + "}\n";
     },
     494, 500, "a.go:2:6498"},
    // the switch and its case clause; the switch body opens none
    {"SwitchStatements",
     [](int n) {
       return "package p\nfunc f() {" + repeat("switch { case true: ", n) + repeat("}", n) + "}\n";
     },
     494, 500, "a.go:2:9991"},
    // the guard and the case clause; the guard's scope opens at its start
    {"TypeSwitches",
     [](int n) {
       return "package p\nfunc f() {" + repeat("switch x.(type) { case int: ", n) + repeat("}", n) +
              "}\n";
     },
     494, 500, "a.go:2:13990"},
    // the init statement, the guard and the case clause
    {"TypeSwitchesWithInit",
     [](int n) {
       return "package p\nfunc f() {" + repeat("switch y; x.(type) { case int: ", n) +
              repeat("}", n) + "}\n";
     },
     329, 333, "a.go:2:10324"},
    // select opens none itself; each comm clause one
    {"SelectStatements",
     [](int n) {
       return "package p\nfunc f() {" + repeat("select { case <-c: ", n) + repeat("}", n) + "}\n";
     },
     988, 999, "a.go:2:18982"},
    {"StructTypes",
     [](int n) {
       return "package p\nvar x " + repeat("struct{ a ", n) + "int" + repeat(" }", n) + "\n";
     },
     989, 1000, "a.go:2:9997"},
    // the interface and the signature of its method
    {"InterfaceTypes",
     [](int n) {
       return "package p\nvar x " + repeat("interface{ m(", n) + repeat(") }", n) + "\n";
     },
     494, 500, "a.go:2:6506"},
    {"FuncTypes",
     [](int n) { return "package p\nvar x " + repeat("func(", n) + repeat(")", n) + "\n"; }, 989,
     1000, "a.go:2:5002"},
    // a literal's signature and body share one scope
    {"FuncLiterals",
     [](int n) { return "package p\nvar x = " + repeat("func() {", n) + repeat("}", n) + "\n"; },
     989, 1000, "a.go:2:8001"},
};

class Scopes : public ::testing::TestWithParam<ScopeShape> {};

TEST_P(Scopes, BelowTheLimitResolveQuietly) {
  EXPECT_EQ(ParseRun(GetParam().source(GetParam().deepestOk)).error(), "");
  EXPECT_EQ(ParseRun(GetParam().source(GetParam().firstFailing - 1)).error(), "");
}

TEST_P(Scopes, TheFirstScopeTooDeepIsReportedWhereItOpens) {
  EXPECT_EQ(ParseRun(GetParam().source(GetParam().firstFailing)).error(),
            std::string(GetParam().error) + ": " + kScopeError);
}

INSTANTIATE_TEST_SUITE_P(Parser, Scopes, ::testing::ValuesIn(kScopeShapes),
                         [](const auto& info) { return std::string(info.param.name); });

std::string deepBlocks(int n) { return "func f() {" + repeat("{", n) + repeat("}", n) + "}\n"; }

TEST(ScopeLimit, IsAddedAfterSyntaxErrorsEvenOnTheirLine) {
  // The syntax error on line 2 comes first in time, yet the scope error is
  // never discarded for sharing its line.
  ParseRun run("package p\nfunc f() {" + repeat("{", 999) + "x := }" + repeat("}", 999) + "}\n");
  EXPECT_EQ(run.error(), std::string("a.go:2:1009: ") + kScopeError + " (and 1 more errors)");
}

TEST(ScopeLimit, IsNotAddedWhenTheParseStopped) {
  std::string source = "package p\n" + deepBlocks(999);
  for (int i = 0; i < 12; ++i) source += "var = 1\n";
  ParseRun run(source);
  EXPECT_EQ(run.error(), "a.go:3:5: expected 'IDENT', found '=' (and 10 more errors)");
}

TEST(ScopeLimit, OnlyTheFirstDeepScopeIsReported) {
  ParseRun run("package p\n" + deepBlocks(1200) + deepBlocks(999));
  EXPECT_EQ(run.error(), std::string("a.go:2:1009: ") + kScopeError);
}

}  // namespace
}  // namespace declsift::syntax
