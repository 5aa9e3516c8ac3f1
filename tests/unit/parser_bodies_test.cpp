// The two ways of parsing function bodies and composite literals: building
// every node (Bodies::Built) and keeping only the braces of a body and of a
// literal (Bodies::BracesOnly, what the programs run). Both must report the
// same errors, deliver declarations that read the same outside their
// bodies, and give the same records in both forms, over a table of bodies
// and literals, the fixtures and a sample of Go's own sources with damaged
// variants of each.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "address_space.h"
#include "extract/describe_with.h"
#include "extract/json_writer.h"
#include "first_error_parts.h"
#include "parser_test_support.h"
#include "source/position_table.h"
#include "syntax/ast.h"
#include "syntax/error_list.h"
#include "syntax/parser.h"

namespace declsift {
namespace {

using syntax::Bodies;
using syntax::ParseOptions;

constexpr ParseOptions kBuilt{Bodies::Built};
constexpr ParseOptions kBracesOnly{Bodies::BracesOnly};

// What a declaration shows outside its body: its kind, its end and, for a
// function, its body's braces and statement count.
struct DeclView {
  syntax::NodeKind kind;
  source::Offset end;
  source::Offset leftBrace = source::kNoPosition;
  source::Offset rightBrace = source::kNoPosition;
  std::size_t statements = 0;
  bool operator==(const DeclView&) const = default;
};

struct Parse : syntax::DeclarationSink {
  Parse(const std::string& source, ParseOptions options)
      : table("a.go", static_cast<source::Offset>(source.size())), errors(table) {
    syntax::parseFile(source, table, errors, *this, options);
  }
  void declaration(const syntax::Decl& decl) override {
    DeclView view{decl.kind, syntax::endOf(&decl)};
    if (auto function = syntax::as<syntax::FuncDecl>(&decl); function && function->body) {
      view.leftBrace = function->body->leftBrace;
      view.rightBrace = function->body->rightBrace;
      view.statements = function->body->statements.size();
    }
    declarations.push_back(view);
  }

  source::PositionTable table;
  syntax::ErrorList errors;
  std::vector<DeclView> declarations;
};

// Compares everything the two modes give for `source`; `label` names it in
// a failure.
void expectModesAgree(const std::string& source, const std::string& label) {
  Parse built(source, kBuilt);
  Parse bracesOnly(source, kBracesOnly);
  ASSERT_EQ(bracesOnly.errors.render(), built.errors.render()) << label;
  ASSERT_EQ(bracesOnly.declarations.size(), built.declarations.size()) << label;
  for (std::size_t i = 0; i < built.declarations.size(); ++i) {
    DeclView expected = built.declarations[i];
    // The one difference: a body keeps none of its statements, but the last
    // one when its closing brace is missing.
    if (expected.rightBrace != source::kNoPosition || expected.statements > 1) {
      expected.statements = expected.rightBrace == source::kNoPosition ? 1 : 0;
    }
    ASSERT_EQ(bracesOnly.declarations[i], expected) << label << ", declaration " << i;
  }

  extract::EncodedDescription encodedBuilt = extract::encodeSourceWith(source, "a.go", kBuilt);
  extract::EncodedDescription encoded = extract::encodeSourceWith(source, "a.go", kBracesOnly);
  ASSERT_EQ(encoded.exitStatus, encodedBuilt.exitStatus) << label;
  ASSERT_EQ(encoded.failureText, encodedBuilt.failureText) << label;
  ASSERT_EQ(extract::firstErrorParts(encoded.firstError),
            extract::firstErrorParts(encodedBuilt.firstError))
      << label;
  ASSERT_EQ(encoded.document, encodedBuilt.document) << label;

  extract::Description describedBuilt = extract::describeSourceWith(source, "a.go", kBuilt);
  extract::Description described = extract::describeSourceWith(source, "a.go", kBracesOnly);
  ASSERT_EQ(extract::encodeDecls(described.records), extract::encodeDecls(describedBuilt.records))
      << label;
  ASSERT_EQ(described.failureText, describedBuilt.failureText) << label;

  extract::EncodedRichDescription richBuilt =
      extract::encodeRichSourceWith(source, "a.go", kBuilt);
  extract::EncodedRichDescription rich = extract::encodeRichSourceWith(source, "a.go", kBracesOnly);
  ASSERT_EQ(rich.failureText, richBuilt.failureText) << label;
  ASSERT_EQ(rich.document, richBuilt.document) << label;
}

struct BodyCase {
  const char* name;
  std::string source;
};

// Bodies that hold every kind of statement, and errors of every kind inside
// them: those found by looking back at nodes already built (kinds, starts,
// ends), the one-per-line and stop-after-ten policy, and a body cut off.
// Then composite literals outside bodies, where the walk reads the types
// and ends around them, and errors inside them.
const BodyCase kBodyCases[] = {
    {"EveryStatement",
     "package p\n"
     "// F does all.\n"
     "func (r *R[T]) F(a int, b ...string) (n int, err error) {\n"
     "\tconst c = 1\n\ttype L struct{ x int }\n\tvar v = L{x: 1}\n"
     "\tx, y := 1, 2\n\tx += y\n\tx++\n\tch <- x\n\t<-ch\n"
     "\tgo f(x)\n\tdefer func() { recover() }()\n"
     "loop:\n\tfor i := 0; i < 10; i++ {\n\t\tif i > 5 {\n\t\t\tbreak loop\n\t\t} else if i < 0 {\n"
     "\t\t\tcontinue\n\t\t} else {\n\t\t\tgoto loop\n\t\t}\n\t}\n"
     "\tfor k, v := range m {\n\t\t_, _ = k, v\n\t}\n\tfor range ch {\n\t}\n"
     "\tswitch x := v.(type) {\n\tcase int, string:\n\t\t_ = x\n\tdefault:\n\t\tfallthrough\n\t}\n"
     "\tswitch t := 1; {\n\tcase t > 0:\n\t}\n"
     "\tselect {\n\tcase a := <-ch:\n\t\t_ = a\n\tcase ch <- 1:\n\tdefault:\n\t}\n"
     "\t{\n\t\t;\n\t}\n"
     "\tz := a || b && c == d+e*f-g<<1 | ^h &^ -i\n"
     "\tw := []map[string]func() int{{\"k\": func() int { return s[1:2:3][0] }}}\n"
     "\treturn x, nil\n}\n"
     "var g = func() int { return 1 }\n"
     "type I interface{ M(); ~int | string }\n"},
    {"FunctionLiteralsInsideBodies",
     "package p\nfunc f() {\n\tg := func() {\n\t\th := func() { x := 1; _ = x }\n\t\th()\n\t}\n"
     "\tg()\n}\nfunc g() {}\n"},
    {"ErrorsFoundFromNodes",
     "package p\nfunc f() {\n\tgo (g())\n\tdefer x\n\ta, b:\n\tfor a, b, c := range x {}\n"
     "\tswitch x = y.(type) {}\n\tif x == T{} {}\n\tif var x = 1; x {}\n\tx[]\n\ts[1::]\n}\n"},
    {"ErrorsInExpressions",
     "package p\nfunc f() {\n\tx := <-chan chan<- <-chan int(nil)\n\ty := (T){}\n\tz := a.\n"
     "\tw := 1 +\n}\n"},
    {"MoreThanTenErrorsOnTheirLines",
     "package p\nfunc f() {\n" + syntax::testing::repeat("\tx := )\n", 12) + "}\n"},
    {"TwoErrorsOnOneLine", "package p\nfunc f() { x := ); y := ] }\nfunc g() {}\n"},
    {"CaseOutsideSwitch", "package p\nfunc f() {\n\tcase 1:\n}\nfunc g() {}\n"},
    {"BodyCutOff", "package p\nfunc f() {\n\tx := 1\n\tif x {\n"},
    {"StrayClosingBrace", "package p\nfunc f() {\n\tx := 1\n}\n}\nfunc g() {}\n"},
    {"LabelsAndDeclarationsInBodies",
     "package p\nfunc f() {\nL:\nM:\n\tfor {}\n\ttype T[P any] struct{}\n\tvar (a, b = 1, 2)\n}\n"},
    {"DeepScopesInABody",
     "package p\nfunc f() {\n" + syntax::testing::repeat("{", 1'002) +
         syntax::testing::repeat("}", 1'002) + "\n}\n"},
    {"LiteralsOutsideBodies",
     "package p\n"
     "// T is a table.\n"
     "var T = []struct {\n\ta int\n\tb string\n}{{1, \"x\"}, {a: 2, b: \"y\"}, {}}\n"
     "var M = map[string]func() int{\"f\": func() int { return len(T) }, \"g\": nil}\n"
     "var K = map[[2]int]T{{1, 2}: {}, [2]int{3}: T{{4}}}[[2]int{}].x\n"
     "const C, D = len([3]int{1, 2, 3}), cap(T{})\n"
     "var A [len([]int{1, 2})]int\n"
     "type S struct{ f [len(map[int]int{1: 2})]byte }\n"
     "func F(p [len([]T{{}, {}})]T) (r [2]int) { return [2]int{1, 2} }\n"},
    {"ErrorsInsideLiterals",
     "package p\nvar a = []int{1, 2 3}\nvar b = T{x: }\nvar c = T{1,\n2\n}\n"
     "var d = T{f(}, g)}\nvar e = T{func() { x := ) }}\nvar f = T{\n\t{1, 2},\n\t{3,\n"},
    {"MoreThanTenErrorsInATable",
     "package p\nvar t = []int{\n" + syntax::testing::repeat("\t1 2,\n", 12) + "}\nvar u = 1\n"},
};

class BodyModes : public testing::TestWithParam<BodyCase> {};

TEST_P(BodyModes, GiveTheSameErrorsDeclarationsAndRecords) {
  expectModesAgree(GetParam().source, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Parser, BodyModes, testing::ValuesIn(kBodyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing of a body is kept, yet the declaration walk reads the same.
TEST(BodyModes, KeepNoStatementOfABody) {
  Parse parse("package p\nfunc f() {\n\tx := 1\n\t_ = x\n}\n", kBracesOnly);
  ASSERT_EQ(parse.errors.render(), "");
  ASSERT_EQ(parse.declarations.size(), 1u);
  EXPECT_EQ(parse.declarations[0].statements, 0u);
  EXPECT_EQ(parse.declarations[0].leftBrace, 19);
  EXPECT_EQ(parse.declarations[0].rightBrace, 36);
}

// A binary expression groups by precedence, left to right within one.
TEST(BodyModes, BinaryOperatorsGroupByPrecedence) {
  std::string shape;
  syntax::testing::ParseRun run("package p\nvar x = a || b && c == d + e * f - g << h\n",
                                [&](const syntax::Decl& decl) {
                                  auto declared = static_cast<const syntax::ValueSpec*>(
                                      static_cast<const syntax::GenDecl&>(decl).specs[0]);
                                  // Small enough for a recursive printer.
                                  auto print = [&](auto& self, const syntax::Expr* x) -> void {
                                    if (auto binary = syntax::as<syntax::BinaryExpr>(x)) {
                                      shape += '(';
                                      self(self, binary->left);
                                      shape.append(" ").append(syntax::spelling(binary->op));
                                      shape += ' ';
                                      self(self, binary->right);
                                      shape += ')';
                                    } else {
                                      shape += syntax::as<syntax::Identifier>(x)->name;
                                    }
                                  };
                                  print(print, declared->values[0]);
                                });
  ASSERT_EQ(run.error(), "");
  EXPECT_EQ(shape, "(a || (b && (c == ((d + (e * f)) - (g << h)))))");
}

// At the nesting limit inside a body or a literal, both modes stop at the
// same place.
TEST(NestingLimit, BodiesKeptOrNotStopAlike) {
  using syntax::testing::repeat;
  for (int levels : {99'990, 100'002}) {
    expectModesAgree("package p\nfunc f() {" + repeat("{", levels) + repeat("}", levels) + "}\n",
                     "blocks " + std::to_string(levels));
    expectModesAgree("package p\nfunc f() {\n\tx = 1" + repeat("+1", levels) + "\n}\n",
                     "operators " + std::to_string(levels));
    expectModesAgree("package p\nfunc f() {\n\tx = " + repeat("(", levels) + "1" +
                         repeat(")", levels) + "\n}\n",
                     "parentheses " + std::to_string(levels));
  }
  // A literal nests three levels a step: on either side of the limit.
  for (int steps : {33'330, 33'340}) {
    expectModesAgree("package p\nvar x = " + repeat("T{", steps) + "1" + repeat("}", steps) + "\n",
                     "literals " + std::to_string(steps));
  }
}

// Names and literals are read without the calls of the unary and primary
// levels when no level they would enter can reach the limit. Each form
// nests operands by one, two or three levels a step; its two depths are
// the deepest accepted and the first stopped, so the operand at the bottom
// lies on either side of that condition, in the limit's error or just short
// of it.
TEST(NestingLimit, OperandsAtTheLimitStopAlike) {
  using syntax::testing::repeat;
  struct Form {
    const char* name;
    std::string (*expression)(int levels);
    int deepestAccepted;
  };
  const Form forms[] = {
      {"parentheses", [](int n) { return repeat("(", n) + "a" + repeat(")", n); }, 99'997},
      {"calls", [](int n) { return repeat("f(", n) + "a.b" + repeat(")", n); }, 49'998},
      {"indices", [](int n) { return repeat("a[", n) + "1" + repeat("]", n); }, 49'998},
      {"literals", [](int n) { return repeat("T{", n) + "1" + repeat("}", n); }, 33'332},
  };
  for (const Form& form : forms) {
    for (int levels : {form.deepestAccepted, form.deepestAccepted + 1}) {
      const std::string source =
          "package p\nfunc f() {\n\tx = " + form.expression(levels) + "\n}\n";
      const std::string label = std::string(form.name) + " " + std::to_string(levels);
      bool stopped = Parse(source, kBuilt).errors.render().find("exceeded max nesting depth") !=
                     std::string::npos;
      EXPECT_EQ(stopped, levels > form.deepestAccepted) << label;
      expectModesAgree(source, label);
    }
  }
}

// Runs in the child: `source`, one declaration of about 2 MB, under a limit
// of 16 MB beyond what the process holds. Its nodes alone would take about
// 30 MB; its largest statement or element takes a few hundred bytes.
// Reports the status of each mode on stderr, where the death test reads
// them.
[[noreturn]] void describeUnderLimit(const std::string& source) {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (std::size_t{16} << 20);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
  int bracesOnly = extract::encodeSource(source, "big.go").exitStatus;
  int built = extract::encodeSourceWith(source, "big.go", kBuilt).exitStatus;
  std::fprintf(stderr, "braces only %d, built %d\n", bracesOnly, built);
  ::_exit(0);
}

// The memory of a body is that of its largest statement, not of the body,
// and the memory of a table that of its largest element.
TEST(BodyModesDeathTest, LargeFunctionsAndTablesFitWhereTheirNodesWouldNot) {
#ifdef DECLSIFT_NO_MEMORY_LIMITS
  GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
  std::string function = "package p\n\nfunc F() {\n";
  for (int i = 0; i < 60'000; ++i) function += "\tx = a[1] + b*c(d, e) - f.g\n";
  function += "}\n";
  std::string table = "package p\n\nvar T = []E{\n";
  for (int i = 0; i < 60'000; ++i) table += "\tf(a[1], b * c, \"name\", 0x1f),\n";
  table += "}\n";
  EXPECT_EXIT(describeUnderLimit(function), testing::ExitedWithCode(0),
              "^braces only 0, built 5\n$");
  EXPECT_EXIT(describeUnderLimit(table), testing::ExitedWithCode(0),
              "^braces only 0, built 5\n$");
}

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Damaged copies of `source`: one byte replaced by a token that breaks the
// syntax, at a few places spread over the file, and the file cut short
// halfway, so that most errors fall inside function bodies.
std::vector<std::string> damagedVariants(const std::string& source) {
  static constexpr char kBreakers[] = {'(', ')', '{', '}', ';', ',', '=', ':', '[', '\n'};
  std::vector<std::string> variants;
  for (std::size_t i = 1; i <= 4; ++i) {
    std::string variant = source;
    std::size_t at = variant.size() * i / 5;
    if (at < variant.size()) variant[at] = kBreakers[(at + i) % std::size(kBreakers)];
    variants.push_back(std::move(variant));
  }
  variants.push_back(source.substr(0, source.size() / 2));
  return variants;
}

// The golden fixtures and the fuzz seeds, whole; the go/ tree of Go's
// sources too where it is installed (about 500 files, 5 MB), whole and
// damaged.
TEST(BodyModes, AgreeOverFixturesAndGoSources) {
  const std::filesystem::path data(DECLSIFT_TEST_DATA);
  struct Root {
    std::filesystem::path path;
    bool damage;
  };
  std::vector<Root> roots = {{data / "golden", false}, {data / "../fuzz/corpus", false}};
  if (std::filesystem::is_directory("/usr/share/go-1.19/src/go")) {
    roots.push_back({"/usr/share/go-1.19/src/go", true});
  }
  int files = 0;
  for (const Root& root : roots) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".go") continue;
      const std::string source = readWhole(entry.path());
      ASSERT_NO_FATAL_FAILURE(expectModesAgree(source, entry.path().string()));
      if (root.damage) {
        int variant = 0;
        for (const std::string& damaged : damagedVariants(source)) {
          ASSERT_NO_FATAL_FAILURE(expectModesAgree(
              damaged, entry.path().string() + " variant " + std::to_string(variant++)));
        }
      }
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace declsift
