// endOf: the offset just after the last byte of each kind of node, as the
// declaration walk reads it for end lines.

#include <gtest/gtest.h>

#include <string>

#include "parser_test_support.h"

namespace declsift::syntax {
namespace {

using testing::ParseRun;

// Each construct is placed between a prefix and a suffix; its end must be
// the offset right after its own text.
struct EndCase {
  const char* text;
};

Offset valueEnd(const std::string& prefix, const std::string& text, const char* suffix) {
  Offset end = kNoPosition;
  ParseRun run(prefix + text + suffix, [&](const Decl& decl) {
    auto declSpec = as<ValueSpec>(as<GenDecl>(&decl)->specs[0]);
    end = declSpec->values.empty() ? endOf(declSpec->type) : endOf(declSpec->values[0]);
  });
  EXPECT_EQ(run.error(), "") << text;
  return end;
}

class ExpressionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(ExpressionEnd, IsJustAfterTheExpression) {
  std::string prefix = "package p\nvar x = ";
  std::string text = GetParam().text;
  EXPECT_EQ(valueEnd(prefix, text, "  // trailing\n"),
            static_cast<Offset>(prefix.size() + text.size()))
      << text;
}

const EndCase kExpressions[] = {
    {"name"},
    {"12345"},
    {"\"string\""},
    {"'x'"},
    {"func() {}"},
    {"func(a int) int { return a }"},
    {"T{1, 2}"},
    {"[]int{}"},
    {"(a)"},
    {"a.b.c"},
    {"a[i]"},
    {"m[K, V]"},
    {"s[1:2]"},
    {"s[1:2:3]"},
    {"x.(T)"},
    {"f(a, b...)"},
    {"*p"},
    {"-x"},
    {"<-ch"},
    {"a + b*c"},
    {"a || b && c"},
    {"map[string]int{\"a\": 1}"},
    {"struct{ a int }{1}"},
};

INSTANTIATE_TEST_SUITE_P(Nodes, ExpressionEnd, ::testing::ValuesIn(kExpressions));

class TypeEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TypeEnd, IsJustAfterTheType) {
  std::string prefix = "package p\nvar x ";
  std::string text = GetParam().text;
  EXPECT_EQ(valueEnd(prefix, text, " // trailing\n"),
            static_cast<Offset>(prefix.size() + text.size()))
      << text;
}

const EndCase kTypes[] = {
    {"int"},
    {"pkg.T"},
    {"*T"},
    {"[]T"},
    {"[4]T"},
    {"map[K]V"},
    {"chan int"},
    {"<-chan int"},
    {"chan<- int"},
    {"func()"},
    {"func(a int)"},
    {"func() error"},
    {"func() (int, error)"},
    {"func(...int)"},
    {"struct{}"},
    {"struct {\n\ta int\n}"},
    {"interface{ m() }"},
    {"List[int]"},
    {"pkg.Map[K, V]"},
    {"(T)"},
};

INSTANTIATE_TEST_SUITE_P(Nodes, TypeEnd, ::testing::ValuesIn(kTypes));

class StatementEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(StatementEnd, IsJustAfterTheStatement) {
  std::string prefix = "package p\nfunc f() {\n\t";
  std::string text = GetParam().text;
  Offset end = kNoPosition;
  ParseRun run(prefix + text + " // trailing\n\tx()\n}\n",
               [&](const Decl& decl) { end = endOf(as<FuncDecl>(&decl)->body->statements[0]); });
  EXPECT_EQ(run.error(), "") << text;
  EXPECT_EQ(end, static_cast<Offset>(prefix.size() + text.size())) << text;
}

const EndCase kStatements[] = {
    {"var x int"},
    {";"},
    {"L: x++"},
    {"f(x)"},
    {"ch <- v"},
    {"x--"},
    {"a, b = b, a"},
    {"x := 1"},
    {"go f()"},
    {"defer f()"},
    {"return"},
    {"return a, b"},
    {"break"},
    {"continue L"},
    {"fallthrough"},
    {"goto L"},
    {"{ x() }"},
    {"if x { }"},
    {"if x { } else { }"},
    {"if x { } else if y { }"},
    {"switch x { case 1: }"},
    {"switch v := x.(type) { default: }"},
    {"select { case <-c: }"},
    {"for { }"},
    {"for i := 0; i < n; i++ { }"},
    {"for k, v := range m { }"},
    {"for range ch { }"},
};

INSTANTIATE_TEST_SUITE_P(Nodes, StatementEnd, ::testing::ValuesIn(kStatements));

class DeclarationEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DeclarationEnd, IsJustAfterTheDeclaration) {
  std::string prefix = "package p\n";
  std::string text = GetParam().text;
  Offset end = kNoPosition;
  ParseRun run(prefix + text + " // trailing\n", [&](const Decl& decl) { end = endOf(&decl); });
  EXPECT_EQ(run.error(), "") << text;
  EXPECT_EQ(end, static_cast<Offset>(prefix.size() + text.size())) << text;
}

const EndCase kDeclarations[] = {
    {"import \"fmt\""},
    {"import (\n\t\"a\"\n)"},
    {"const c = 1"},
    {"const c int"},
    {"var a, b = 1, 2"},
    {"var a int"},
    {"var (\n\ta = 1\n)"},
    {"type T int"},
    {"type T struct {\n\tA int\n}"},
    {"type T[P any] interface{ m(P) }"},
    {"type (\n\tA int\n\tB string\n)"},
    {"func f() {}"},
    {"func (r *T) m(a int) (b int) {\n\treturn a\n}"},
    {"func f(a int,\n\tb int)"},
    {"func f() int"},
    {"func f() (int, error)"},
    {"func f() *T"},
};

INSTANTIATE_TEST_SUITE_P(Nodes, DeclarationEnd, ::testing::ValuesIn(kDeclarations));

TEST(EndOf, RawStringCountsWithoutCarriageReturns) {
  // Go's literal value drops the carriage returns of a raw string, and its
  // end is measured by that value.
  std::string prefix = "package p\nvar x = ";
  std::string text = "`a\r\nb`";
  EXPECT_EQ(valueEnd(prefix, text, "\n"), static_cast<Offset>(prefix.size() + text.size() - 1));
}

TEST(EndOf, FieldListsEndAtTheirClosingToken) {
  std::string source = "package p\nfunc f(a int) (r int) {}\n";
  Offset params = kNoPosition;
  Offset results = kNoPosition;
  ParseRun run(source, [&](const Decl& decl) {
    auto func = as<FuncDecl>(&decl);
    params = endOf(func->type->params);
    results = endOf(func->type->results);
  });
  EXPECT_EQ(params, static_cast<Offset>(source.find(')') + 1));
  EXPECT_EQ(results, static_cast<Offset>(source.find(") {") + 1));
  EXPECT_EQ(endOf(static_cast<const FieldList*>(nullptr)), kNoPosition);
  EXPECT_EQ(endOf(static_cast<const Node*>(nullptr)), kNoPosition);
}

TEST(EndOf, DeepTreesCostNoStack) {
  // A million nested pointer types: far deeper than the parser accepts,
  // built by hand, walked on the ordinary thread stack.
  constexpr int kDepth = 1'000'000;
  std::vector<StarExpr> stars(kDepth);
  Identifier base;
  base.kind = NodeKind::Identifier;
  base.pos = kDepth;
  base.name = "T";
  for (int i = 0; i < kDepth; ++i) {
    stars[i].kind = NodeKind::StarExpr;
    stars[i].star = i;
    stars[i].operand = i + 1 < kDepth ? static_cast<const Expr*>(&stars[i + 1]) : &base;
  }
  EXPECT_EQ(endOf(&stars[0]), kDepth + 1);
}

}  // namespace
}  // namespace declsift::syntax
