// What the parser accepts and how it reports what it rejects: the whole
// grammar in small inputs, and the messages (with their positions) of the
// syntax errors that Go's parser reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_test_support.h"

namespace declsift::syntax {
namespace {

using testing::ParseRun;

// Checks the parser through tables of small sources, each run through a `ParseRun` whose `error()`
// text is then compared with an empty string or with one exact message. Tests that care about the
// tree rather than the text also pass a callback, which receives the parsed declarations and
// records what it saw in captured locals. Those locals are checked after the run, because a failed
// ASSERT inside a callback leaves only the callback and not the test. Expected positions name the
// source `a.go`, with lines and columns counted from 1.
struct RejectCase {
  const char* source;
  // Compared for equality with the whole text of `error()`. If more errors were left in the list,
  // the text would gain an `(and N more errors)` suffix and the case would fail, so a row also
  // proves that recovery adds nothing to the report.
  const char* error;
};

// Being accepted here means syntax only. `import ""`, a constant without a value, `a.b := 1` and
// `_ = x.(type)` all pass, although Go's later checks refuse them, and names need no declaration.
// Entries that span two lines are one string joined by literal concatenation, so a comma lost
// between two entries would silently merge them into one source.
constexpr const char* kAccepted[] = {
    "package p\n",
    "package p\nimport \"fmt\"\n",
    "package p\nimport ( \"a\"; b \"b\"; . \"c\"; _ \"d\" )\n",
    "package p\nimport \"\"\n",
    "package p\nconst ( A = iota; B; C int = 3 )\n",
    "package p\nconst ( a int; b )\n",
    "package p\nvar a, b int = 1, 2\n",
    "package p\nvar ( x = 1; y, z int )\n",
    "package p\ntype ( A int; B = A )\n",
    "package p\ntype List[T any] struct { next *List[T]; val T }\n",
    "package p\ntype M[K comparable, V any] map[K]V\n",
    "package p\ntype N[P interface{ ~int | ~string }] []P\n",
    "package p\ntype A[P any] = []P\n",
    "package p\ntype T[P *C] int\n",
    "package p\ntype T[P *C,] int\n",
    "package p\ntype T[N] [N]int\n",
    "package p\ntype T [N * M]int\n",
    "package p\ntype T[P *[]int] int\n",
    "package p\ntype T[P (C)] int\n",
    "package p\ntype T[P ~int | string] int\n",
    "package p\nfunc f[T any, U ~[]T](x T, y ...U) (r T, err error) { return }\n",
    "package p\nfunc (l *List[T]) Push(v T) {}\n",
    "package p\nfunc (m Map[K, V]) Get(k K) V\n",
    "package p\nfunc () f()\n",
    "package p\nfunc f(int, string) (bool)\n",
    "package p\nfunc f(a, b int, c ...string)\n",
    "package p\ntype S struct { A, B int `json:\"a\"`; *pkg.T \"t\"; Base; List[int]; _ int; f "
    "func() }\n",
    "package p\ntype I interface { pkg.Reader; ~int | ~string; String() string; Close() error; "
    "comparable }\n",
    "package p\nvar c1 chan int; var c2 <-chan int; var c3 chan<- int; var c4 chan<- <-chan int; "
    "var c5 <-chan <-chan int\n",
    "package p\nvar f func(a int, b ...string) (int, error)\n",
    "package p\nvar a = [...]int{1, 2, 3}\n",
    "package p\nvar x [...]int\n",
    "package p\nvar m = map[string][]int{\"a\": {1}, \"b\": nil}\n",
    "package p\nvar p = []*struct{ x int }{{1}, {2}}\n",
    "package p\nvar s = []T{{}, {a: 1}}\n",
    "package p\nvar x = f(a...)\n",
    "package p\nvar x = a[1:2], a[:], a[1:2:3], a[i], a[i, j], f[int, string](x)\n",
    "package p\nvar x = y.(T), -a + b*c - d/e%f<<g>>h&^i, a || b && c == d != e < f <= g > h >= "
    "i\n",
    "package p\nvar x = <-ch, !b, ^x, &v, *p, +1, ~t\n",
    "package p\nvar x = func(a int) int { return a }(1)\n",
    "package p\nvar x = (*T)(nil), []byte(\"x\"), interface{}(nil), struct{}{}, map[int]int(nil)\n",
    "package p\nvar x = 1 + 2i + 0x1p4 + 'a' + 1_000 + 0o7 + 0b1 + `raw`\n",
    "package p\nfunc f() { L: for { break L; continue L }; goto L }\n",
    "package p\nfunc f() { x := 1; x, y = y, x; x += 1; x <<= 2; x &^= 3; x++; y--; ch <- x }\n",
    "package p\nfunc f() { go g(); defer h(); return }\n",
    "package p\nfunc f() { if x := 1; x > 0 { } else if y { } else { } }\n",
    "package p\nfunc f() { switch x := v.(type) { case int, string: case nil: default: } }\n",
    "package p\nfunc f() { switch v.(type) {} ; switch { case a > b: fallthrough; default: } ; "
    "switch x := 1; x { case 1, 2: } }\n",
    "package p\nfunc f() { select { case x := <-ch: case ch <- 1: case <-done: case a, ok = <-ch: "
    "default: } }\n",
    "package p\nfunc f() { for {} ; for x < 1 {} ; for i := 0; i < n; i++ {} ; for ;; {} ; for "
    "range x {} ; for k := range m {} ; for k, v := range m {} ; for k, v = range m {} }\n",
    "package p\nfunc f() { {}; {{}}; ; }\n",
    "package p\nfunc f() { var x int; const c = 1; type T struct{}; type G[P any] P }\n",
    "package p\nfunc f() { if (T{}) == x {} ; for _ = range []int{} {} ; switch (T{}) {} }\n",
    "package p\nfunc f() { a.b = 1; f(x)[0] = 2; *p = 3; x.y.z++ }\n",
    "package p\nfunc f() { 1; a.b := 1 }\n",
    "package p\nfunc f() { _ = x.(type) }\n",
    "package p\nfunc f() int { for { } }\n",
    "package p\nvar x = T[int]{}\n",
    "package p\nvar _ = a[b]{c}\n",
    "package p\nfunc f() { defer func() {}() }\n",
};

// The column tells which token the parser gave up on, often one later than the mistake. In `import
// x` the x is taken as the package's local name, so the missing path is reported at column 20, the
// newline after it, while in `import 1` the literal itself, at column 19, is wrong. An automatic
// semicolon is reported as a newline, a written one as `';'`. Line breaks inside a source are
// deliberate parts of the case: `if x\n {}` fails at column 27, where the newline ends the clause.
const RejectCase kRejected[] = {
    {"package\n", "a.go:1:9: expected 'IDENT', found 'EOF'"},
    {"package 1\n", "a.go:1:9: expected 'IDENT', found 1"},
    {"package p; import x\n", "a.go:1:20: missing import path"},
    {"package p; import 1\n", "a.go:1:19: import path must be a string"},
    {"package p; func f(); import \"x\"\n",
     "a.go:1:22: imports must appear before other declarations"},
    {"package p; x\n", "a.go:1:12: expected declaration, found x"},
    {"package p; var x\n", "a.go:1:17: expected type, found newline"},
    {"package p; var x = a = b\n", "a.go:1:22: expected '==', found '='"},
    {"package p; type T[P any, Q] int\n", "a.go:1:27: missing type constraint"},
    {"package p; type T[a, b] int\n", "a.go:1:23: missing type constraint"},
    {"package p; func f[]()\n", "a.go:1:19: empty type parameter list"},
    {"package p; func f(a, b int, c)\n", "a.go:1:30: missing parameter type"},
    {"package p; func (T) m[P any]()\n", "a.go:1:22: method must have no type parameters"},
    {"package p; var f func[P any]()\n", "a.go:1:22: function type must have no type parameters"},
    {"package p; type I interface { m[P any]() }\n",
     "a.go:1:32: interface method must have no type parameters"},
    {"package p; func f(a ...int, b int)\n", "a.go:1:21: can only use ... with final parameter"},
    {"package p; func f() (a ...int)\n", "a.go:1:24: invalid use of ..."},
    {"package p; type T struct { (A) }\n", "a.go:1:28: cannot parenthesize embedded type"},
    {"package p; type T struct { *(A) }\n", "a.go:1:29: cannot parenthesize embedded type"},
    {"package p; type T [N,]int\n", "a.go:1:22: missing type constraint"},
    {"package p; var x = f(a b)\n", "a.go:1:24: missing ',' in argument list"},
    {"package p; var x = f(a\n)\n", "a.go:1:23: missing ',' before newline in argument list"},
    {"package p; var x = T{a\n}\n", "a.go:1:23: missing ',' before newline in composite literal"},
    {"package p; var x = a[]\n", "a.go:1:22: expected operand, found ']'"},
    {"package p; var x = a[1:2:]\n", "a.go:1:25: final index required in 3-index slice"},
    {"package p; var x = a[1::3]\n", "a.go:1:23: middle index required in 3-index slice"},
    {"package p; var x = a.1\n", "a.go:1:21: expected ';', found .1"},
    {"package p; var x = (T){}\n", "a.go:1:21: cannot parenthesize type in composite literal"},
    {"package p; var x = <-chan<- int\n", "a.go:1:26: expected channel type"},
    {"package p; func f() { x := }\n", "a.go:1:28: expected operand, found '}'"},
    {"package p; func f() { for i := 0; i < 10 {} }\n", "a.go:1:42: expected ';', found '{'"},
    {"package p; func f() { ~x }\n", "a.go:1:23: expected statement, found '~'"},
    {"package p; func f() { if x {} else for {} }\n",
     "a.go:1:36: expected if statement or block, found 'for'"},
    {"package p; func f() { if {} }\n", "a.go:1:26: missing condition in if statement"},
    {"package p; func f() { if x := 1; {} }\n", "a.go:1:32: missing condition in if statement"},
    {"package p; func f() { if x\n {} }\n",
     "a.go:1:27: unexpected newline, expecting { after if clause"},
    {"package p; func f() { if x := T{}; x.ok {} }\n",
     "a.go:1:26: expected boolean expression, found assignment (missing parentheses around "
     "composite literal?)"},
    {"package p; func f() { if x = 1 {} }\n",
     "a.go:1:26: expected boolean expression, found assignment (missing parentheses around "
     "composite literal?)"},
    {"package p; func f() { switch x = y.(type) {} }\n", "a.go:1:32: expected ':=', found '='"},
    {"package p; func f() { switch x := 1 {} }\n",
     "a.go:1:30: expected switch expression, found assignment (missing parentheses around "
     "composite literal?)"},
    {"package p; func f() { for a, b, c := range x {} }\n",
     "a.go:1:33: expected at most 2 expressions"},
    {"package p; func f() { for x = 1 {} }\n",
     "a.go:1:27: expected boolean or range expression, found assignment (missing parentheses "
     "around composite literal?)"},
    {"package p; func f() { go f }\n", "a.go:1:27: expression in go must be function call"},
    {"package p; func f() { defer (f()) }\n",
     "a.go:1:29: expression in defer must not be parenthesized"},
    {"package p; func f() { a, b }\n", "a.go:1:23: expected 1 expression"},
    {"package p; func f() { a.b: }\n", "a.go:1:26: illegal label declaration"},
    {"package p; func f() { if var x = 1; x {} }\n",
     "a.go:1:30: var declaration not allowed in if initializer"},
    {"package p; func f() { select { case a, b, c = <-ch: } }\n",
     "a.go:1:37: expected 1 or 2 expressions"},
    {"package p; func f() { select { case a, b <- 1: } }\n", "a.go:1:37: expected 1 expression"},
    {"package p; func f()\n{}\n", "a.go:2:1: unexpected semicolon or newline before {"},
    {"package p; type T[P] []int; var x T[]\n", "a.go:1:37: expected type argument list"},
    {"package p; var x = T[]{}\n", "a.go:1:22: expected operand, found ']'"},
    {"package p; var _ = map[int]int{1: 2 3: 4}\n", "a.go:1:37: missing ',' in composite literal"},
    {"package p; type I interface { int; m() ; ~ }\n", "a.go:1:44: expected type, found '}'"},
    {"package p; type T[P ~] int\n", "a.go:1:22: expected type, found ']'"},
    {"package p; func f() { x = 1,\n}\n", "a.go:2:1: expected operand, found '}'"},
    {"package p; var ( a int, b int )\n", "a.go:1:23: expected ';', found ','"},
    {"package p; func f() { return 1, }\n", "a.go:1:33: expected operand, found '}'"},
};

// The parameter is the source text itself, since an accepted input has no other expectation than
// an empty error text.
class Accepted : public ::testing::TestWithParam<const char*> {};

TEST_P(Accepted, ParsesWithoutError) {
  ParseRun run(GetParam());
  // The source is streamed into the failure message because the error text alone gives a position
  // but not the input it refers to.
  EXPECT_EQ(run.error(), "") << GetParam();
}

// No name generator is given, so the tests are numbered by their place in the table. Inserting an
// entry in the middle renumbers those after it, which matters to anyone who selects a test by
// number.
INSTANTIATE_TEST_SUITE_P(Grammar, Accepted, ::testing::ValuesIn(kAccepted));

class Rejected : public ::testing::TestWithParam<RejectCase> {};

TEST_P(Rejected, ReportsTheReferenceMessage) {
  // The source is parsed without a callback: only the reported text matters here, not which
  // declarations were delivered before the error.
  ParseRun run(GetParam().source);
  EXPECT_EQ(run.error(), GetParam().error) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Grammar, Rejected, ::testing::ValuesIn(kRejected));

TEST(Grammar, EmptyFileLacksThePackageClause) {
  // With no bytes at all, the end of the file is at offset 0, which is still a valid position,
  // 1:1.
  EXPECT_EQ(ParseRun("").error(), "a.go:1:1: expected 'package', found 'EOF'");
  EXPECT_EQ(ParseRun("\n// c\n").error(), "a.go:2:6: expected 'package', found 'EOF'");
}

// `type T[` opens a type parameter list or an array length; the decision
// follows what can only be a type.
struct TypeSpecShape {
  const char* source;
  // Whether the spec must carry a type parameter list. The kind of the type cannot settle this
  // alone: `type T[P any] = []P` has a list and still ends in an ArrayType, because `[]P` is one.
  bool typeParams;
  // The kind of the node left as the spec's type. When the brackets are an array length they
  // belong to the type, so `T[P *C] int` gives ArrayType; when they are a parameter list, only the
  // `int` after them remains, an Identifier.
  NodeKind typeKind;
};

// The rows come in near pairs that differ in what tips the decision. `P *C` can be read as a
// product and `P (C)` as a call, so both are array lengths. A trailing comma, a `~`, or a `[]int`
// inside the brackets cannot belong to a length expression, so those rows give parameters.
const TypeSpecShape kTypeSpecShapes[] = {
    {"package p\ntype T[P any] int\n", true, NodeKind::Identifier},
    {"package p\ntype T[P *C] int\n", false, NodeKind::ArrayType},
    {"package p\ntype T[P *C,] int\n", true, NodeKind::Identifier},
    {"package p\ntype T[P *[]int] int\n", true, NodeKind::Identifier},
    {"package p\ntype T[P (C)] int\n", false, NodeKind::ArrayType},
    {"package p\ntype T[P (*C)] int\n", false, NodeKind::ArrayType},
    {"package p\ntype T[P *C | []int] int\n", true, NodeKind::Identifier},
    {"package p\ntype T[P ~int | string] int\n", true, NodeKind::Identifier},
    {"package p\ntype T[N] [N]int\n", false, NodeKind::ArrayType},
    {"package p\ntype T[N * M] int\n", false, NodeKind::ArrayType},
    {"package p\ntype T[P []int] int\n", true, NodeKind::Identifier},
    {"package p\ntype T[P any] = []P\n", true, NodeKind::ArrayType},
    {"package p\ntype T [2]int\n", false, NodeKind::ArrayType},
};

class TypeSpecs : public ::testing::TestWithParam<TypeSpecShape> {};

TEST_P(TypeSpecs, TellTypeParametersFromArrayLengths) {
  const TypeSpecShape& shape = GetParam();
  // Set at the end of the callback. Without it, a run that delivered no declaration would execute
  // none of the checks and still pass.
  bool seen = false;
  ParseRun run(shape.source, [&](const Decl& decl) {
    // Relies on the rows holding a single `type` declaration, so that the declaration is a GenDecl
    // and its first spec is the one under test. A new row must keep to that form.
    auto declSpec = as<TypeSpec>(as<GenDecl>(&decl)->specs[0]);
    ASSERT_NE(declSpec, nullptr);
    EXPECT_EQ(declSpec->typeParams != nullptr, shape.typeParams);
    // Must be an ASSERT, since the next check reads through this pointer.
    ASSERT_NE(declSpec->type, nullptr);
    EXPECT_EQ(declSpec->type->kind, shape.typeKind);
    seen = true;
  });
  EXPECT_EQ(run.error(), "");
  EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(Grammar, TypeSpecs, ::testing::ValuesIn(kTypeSpecShapes));

TEST(Grammar, ReceiveArrowBindsToTheChannelType) {
  // In an expression, `<-chan chan<- T` is re-associated as Go does: the
  // arrow makes a receive-only channel of the channel type after it.
  std::vector<ChanDirection> directions;
  // Converting nil puts the channel type inside parentheses in an operand position, where the
  // arrow could first be taken for a receive operator.
  ParseRun run("package p\nvar x = (<-chan chan int)(nil)\n", [&](const Decl& decl) {
    auto declSpec = as<ValueSpec>(as<GenDecl>(&decl)->specs[0]);
    auto call = as<CallExpr>(declSpec->values[0]);
    ASSERT_NE(call, nullptr);
    auto paren = as<ParenExpr>(call->function);
    ASSERT_NE(paren, nullptr);
    // Walks from the outer channel type to its element type. The walk ends at `int`, for which the
    // cast to ChanType gives null.
    for (auto chan = as<ChanType>(paren->inner); chan != nullptr;
         chan = as<ChanType>(chan->value)) {
      directions.push_back(chan->direction);
    }
  });
  EXPECT_EQ(run.error(), "");
  // Outermost first: `<-chan` gives Receive and the `chan int` inside it gives Both. Had the arrow
  // stayed a receive operator, the parenthesised node would not be a ChanType and the list would
  // be empty.
  EXPECT_EQ(directions, (std::vector<ChanDirection>{ChanDirection::Receive, ChanDirection::Both}));
}

TEST(Grammar, CompositeLiteralsNeedParenthesesInStatementHeaders) {
  // Inside parentheses a brace cannot be the start of the body, so the literal is read whole.
  EXPECT_EQ(ParseRun("package p\nfunc f() { if x == (T{}) {} }\n").error(), "");
  // `[]T` starts with a bracket and can only be a type, so its brace opens a literal even without
  // parentheses. The ambiguity concerns a plain name such as `T`.
  EXPECT_EQ(ParseRun("package p\nfunc f() { for _, x := range []T{} {} }\n").error(), "");
  // T is taken for the condition's end: {} is the body, and what follows
  // it cannot be.
  EXPECT_EQ(ParseRun("package p\nfunc f() { if x == T{} {} }\n").error(),
            "a.go:2:24: expected ';', found '{'");
  // Here too the header ends at `T`, which leaves `x := T` standing where the condition belongs.
  // The error therefore points to the start of that assignment, column 15, and not to the brace
  // that caused the misreading.
  EXPECT_EQ(ParseRun("package p\nfunc f() { if x := T{}; x {} }\n").error(),
            "a.go:2:15: expected boolean expression, found assignment (missing parentheses "
            "around composite literal?)");
}

TEST(Grammar, DeclarationsArriveOneByOneInSourceOrder) {
  std::string source = "package p\n";
  for (int i = 0; i < 2000; ++i) {
    // The number in each name lets the test recognise the order of arrival, and the body gives
    // every function a small tree of its own.
    source += "func f" + std::to_string(i) + "() { var x = []int{1, 2, 3}; _ = x }\n";
  }
  std::vector<std::string> names;
  ParseRun run(source, [&](const Decl& decl) {
    auto func = as<FuncDecl>(&decl);
    ASSERT_NE(func, nullptr);
    // Copied into a `std::string`, so the checks after the run do not depend on the tree still
    // being there.
    names.emplace_back(func->name->name);
    // The variable declaration and the assignment; the semicolon between them adds no empty
    // statement.
    ASSERT_EQ(func->body->statements.size(), 2u);
  });
  EXPECT_EQ(run.error(), "");
  // Stops the test on a wrong count before `front()` and `back()`, which are undefined on an empty
  // vector.
  ASSERT_EQ(names.size(), 2000u);
  EXPECT_EQ(names.front(), "f0");
  EXPECT_EQ(names.back(), "f1999");
}

TEST(Grammar, PackageClauseIsRecorded) {
  ParseRun run("// doc\npackage  main\n");
  // A byte offset counted from 0, unlike the columns in messages: `// doc` and its newline take 7
  // bytes. It marks the `package` keyword, not the name, which starts at offset 16 after the two
  // spaces.
  EXPECT_EQ(run.file.packagePos, 7);
  EXPECT_EQ(run.file.packageName, "main");
}

}  // namespace
}  // namespace declsift::syntax
