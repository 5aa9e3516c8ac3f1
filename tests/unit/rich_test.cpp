#include "extract/rich.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "address_space.h"
#include "extract/build_constraint.h"
#include "extract/describe.h"
#include "extract/rich_json.h"

namespace declsift::extract {
namespace {

std::string document(std::string_view source) {
  EncodedRichDescription encoded = encodeRichSource(source, "a.go");
  EXPECT_FALSE(encoded.failed) << encoded.failureText;
  return encoded.document;
}

// A source and pieces of its FILE document: each of `present` must appear
// in it exactly as given (so an object given whole has no other members),
// none of `absent` may.
struct DocumentCase {
  const char* title;
  std::string source;
  std::vector<std::string> present;
  std::vector<std::string> absent = {};
};

void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.title; }

class RichDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(RichDocument, HoldsEachPiece) {
  const DocumentCase& c = GetParam();
  const std::string text = document(c.source);
  for (const std::string& piece : c.present) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\nin " << text;
  }
  for (const std::string& piece : c.absent) {
    EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\nin " << text;
  }
}

const DocumentCase kReceivers[] = {
    {"unnamed", "package p\nfunc (T) M() {}\n",
     {R"j("kind":"method","exported":true,"signature":"func (T) M()")j", R"j("receiver":{"type":"T","base":"T"})j"}},
    {"unnamed pointer", "package p\nfunc (*T) M() {}\n",
     {R"j("receiver":{"type":"*T","base":"T","pointer":true})j"}},
    {"parenthesised", "package p\nfunc (t (T)) M() {}\nfunc (u *(T)) N() {}\n",
     {R"j("signature":"func (t (T)) M()")j", R"j("receiver":{"name":"t","type":"(T)","base":"T"})j",
      R"j("receiver":{"name":"u","type":"*(T)","base":"T","pointer":true})j"}},
    {"generic with two parameters",
     "package p\nfunc (m *Map[K, V]) Get(k K) (v V, ok bool) { return }\n",
     {R"j("signature":"func (m *Map[K, V]) Get(k K) (v V, ok bool)")j",
      R"j("receiver":{"name":"m","type":"*Map[K, V]","base":"Map","pointer":true,"type_params":["K","V"]})j",
      R"j("params":[{"name":"k","type":"K"}],"results":[{"name":"v","type":"V"},{"name":"ok","type":"bool"}])j"}},
    {"empty receiver list", "package p\nfunc () f() {}\n",
     {R"j("kind":"func","signature":"func f()")j"}, {"receiver"}},
};
INSTANTIATE_TEST_SUITE_P(Receivers, RichDocument, testing::ValuesIn(kReceivers));

const DocumentCase kSignatures[] = {
    {"unions in constraints and a variadic parameter",
     "package p\nfunc F[T ~int | ~float64, U interface{ ~string | []byte }](t T, u ...U) {}\n",
     {R"j("signature":"func F[T ~int | ~float64, U interface{~string | []byte}](t T, u ...U)")j",
      R"j("type_params":[{"name":"T","constraint":"~int | ~float64"},{"name":"U","constraint":"interface{~string | []byte}"}])j",
      R"j("params":[{"name":"t","type":"T"},{"name":"u","type":"...U"}])j"}},
    {"names sharing a constraint", "package p\ntype Pair[K, V any] struct{ k K; v V }\n",
     {R"j("signature":"type Pair[K, V any] struct{ ... }")j",
      R"j("type_params":[{"name":"K","constraint":"any"},{"name":"V","constraint":"any"}])j"}},
    {"unnamed results and function types",
     "package p\nfunc F(func(int) error, chan<- int, <-chan []*T) (int, error)\n",
     {R"j("signature":"func F(func(int) error, chan\u003c- int, \u003c-chan []*T) (int, error)")j",
      R"j("params":[{"name":"","type":"func(int) error"},{"name":"","type":"chan\u003c- int"},{"name":"","type":"\u003c-chan []*T"}])j",
      R"j("results":[{"name":"","type":"int"},{"name":"","type":"error"}])j"},
     {"body_span"}},
    {"expressions", "package p\nvar V = map[string]struct{a int; B, C string \"t\"}{} \nconst C = -1 << iota\n"
     "var W = f(a[1:2], b[:], c[1:2:3], d.(T), e...)\nvar F = func() {}\n",
     {R"j("value":"-1 \u003c\u003c iota")j", R"j("signature":"var V")j", R"j("signature":"const C = -1 \u003c\u003c iota")j"},
     {"literal"}},
    {"alias and generic type",
     "package p\ntype A = pkg.B[int]\ntype S struct{}\ntype I interface{}\ntype E[T any] interface{ M(x T) error }\n",
     {R"j("signature":"type A = pkg.B[int]")j", R"j("alias":true,"form":"name","type":"pkg.B[int]")j",
      R"j("signature":"type S struct{}")j", R"j("signature":"type I interface{}")j",
      R"j("signature":"type E[T any] interface{ ... }")j",
      R"j("methods":[{"name":"M","signature":"func(x T) error","pos":[5,26,90]}])j"}},
};
INSTANTIATE_TEST_SUITE_P(Signatures, RichDocument, testing::ValuesIn(kSignatures));

TEST(RichValues, LiteralsAndCallsAsExprString) {
  RichDescription rich = describeRichSource(
      "package p\nvar W = f(a[1:2], b[:], c[1:2:3], d.(T), e...)\nvar F = func(x int) {}\n"
      "var L = []int{1}\nconst R = `a\r\nb`\nconst P = (1 + 2) * 3\n",
      "a.go");
  ASSERT_FALSE(rich.failed) << rich.failureText;
  ASSERT_EQ(rich.file.decls.size(), 5u);
  // Only constants have values; a variable's expressions are not recorded.
  EXPECT_EQ(rich.file.decls[0].value, "");
  EXPECT_EQ(rich.file.decls[3].value, "`a\nb`");
  EXPECT_EQ(rich.file.decls[4].value, "(1 + 2) * 3");
}

const DocumentCase kTypeForms[] = {
    {"every form",
     "package p\ntype (\n\tA struct{ x int }\n\tB interface{ M() }\n\tC func()\n\tD map[K]V\n"
     "\tE []int\n\tF [4]int\n\tG chan int\n\tH *T\n\tI (T)\n\tJ T\n\tK pkg.T\n\tL T[int]\n)\n",
     {R"j("name":"A")j", R"j("form":"struct")j", R"j("form":"interface")j",
      R"j("form":"func","type":"func()")j", R"j("form":"map","type":"map[K]V")j",
      R"j("form":"slice","type":"[]int")j", R"j("form":"array","type":"[4]int")j",
      R"j("form":"chan","type":"chan int")j", R"j("form":"pointer","type":"*T")j",
      R"j("form":"paren","type":"(T)")j", R"j("form":"name","type":"T")j",
      R"j("form":"name","type":"pkg.T")j", R"j("form":"name","type":"T[int]")j"}},
};
INSTANTIATE_TEST_SUITE_P(TypeForms, RichDocument, testing::ValuesIn(kTypeForms));

const DocumentCase kFields[] = {
    {"struct{}", "package p\ntype S struct{}\n", {R"j("form":"struct"})j"}, {"fields"}},
    {"embedded generic pointer from a package",
     "package p\ntype S struct {\n\t*pkg.T[int] `json:\"t\"`\n\tBase\n}\n",
     {R"j({"name":"T","type":"*pkg.T[int]","tag":"json:\"t\"","embedded":true,"exported":true,"pos":[3,2,27]})j",
      R"j({"name":"Base","type":"Base","embedded":true,"exported":true,"pos":[4,2,51]})j"}},
    {"names sharing a type, tags unquoted",
     "package p\ntype S struct {\n\t// Doc of a and B.\n\ta, B int \"x\\ty\\u00e9\" // both\n\t_ [2]byte\n}\n",
     {"{\"name\":\"a\",\"type\":\"int\",\"tag\":\"x\\ty\xc3\xa9\",\"doc\":\"Doc of a and B.\","
      "\"line_comment\":\"both\",\"pos\":[4,2,47]}",
      "{\"name\":\"B\",\"type\":\"int\",\"tag\":\"x\\ty\xc3\xa9\",\"exported\":true,"
      "\"doc\":\"Doc of a and B.\",\"line_comment\":\"both\",\"pos\":[4,5,50]}",
      R"j({"name":"_","type":"[2]byte","pos":[5,2,78]})j"}},
    {"interface methods and embeds",
     "package p\ntype I interface {\n\tio.Reader\n\tfmt.Stringer // s\n\t// Close doc.\n"
     "\tClose() error // c\n\t~int | ~float64\n}\n",
     {R"j("embeds":["io.Reader","fmt.Stringer","~int | ~float64"])j",
      R"j("methods":[{"name":"Close","signature":"func() error","doc":"Close doc.","line_comment":"c","pos":[6,2,75]}])j"}},
};
INSTANTIATE_TEST_SUITE_P(Fields, RichDocument, testing::ValuesIn(kFields));

const DocumentCase kGroups[] = {
    {"iota group with a skipped name and typed restarts",
     "package p\nconst (\n\tA Kind = iota\n\t_\n\tB\n\tC int = 10\n\tD\n\tE = \"x\"\n\tF\n)\n",
     {R"j("name":"A","kind":"const","exported":true,"signature":"const A Kind = iota")j",
      R"j("type":"Kind","value":"iota","group":{"index":0,"size":7,"iota":0}})j",
      R"j("name":"_","kind":"const","signature":"const _ Kind")j",
      R"j("type":"Kind","type_implied":true,"group":{"index":1,"size":7,"iota":1}})j",
      R"j("signature":"const B Kind")j",
      R"j("signature":"const C int = 10")j", R"j("type":"int","value":"10","group":{"index":3,)j",
      R"j("signature":"const D int")j", R"j("type":"int","type_implied":true,"group":{"index":4,)j",
      R"j("signature":"const E = \"x\"")j",
      R"j("signature":"const F","pos":[9,2,64],"span":[[9,2,64],[9,3,65]],"decl_span":[[2,1,10],[10,2,67]],"group":{"index":6,"size":7,"iota":6}})j"}},
    {"several names in one ConstSpec",
     "package p\nvar (\n\tx, y int = 1, 2\n\tz = 3\n)\nconst a, b = 1, 2\n",
     {R"j("name":"x","kind":"var","signature":"var x int","pos":[3,2,17],"span":[[3,2,17],[3,17,32]],)j",
      R"j("name":"y","kind":"var","signature":"var y int","pos":[3,5,20],"span":[[3,2,17],[3,17,32]],)j",
      R"j("type":"int","group":{"index":0,"size":2}})j", R"j("group":{"index":1,"size":2}})j",
      R"j("signature":"const a = 1")j", R"j("signature":"const b = 2")j"},
     {"iota"}},
};
INSTANTIATE_TEST_SUITE_P(Groups, RichDocument, testing::ValuesIn(kGroups));

const DocumentCase kDocs[] = {
    {"a ValueSpec's own doc, the group's doc, a line comment",
     "package p\n\n// Seek whence values.\nconst (\n\tSeekStart = 0 // start\n\n\t// SeekEnd is the end.\n"
     "\tSeekEnd = 2\n\tSeekCurrent = 1\n)\n",
     {R"j("group_doc":"Seek whence values.","line_comment":"start")j",
      R"j("doc":"SeekEnd is the end.","group_doc":"Seek whence values.")j",
      R"j("name":"SeekCurrent","kind":"const","exported":true,"signature":"const SeekCurrent = 1","pos":[9,2,105],"span":[[9,2,105],[9,17,120]],"decl_span":[[4,1,34],[10,2,122]],"group_doc":"Seek whence values.","value":"1")j"},
     {R"j("doc":"start")j"}},
    {"deprecation in the second paragraph, directives among doc lines",
     "package p\n\n// F does things.\n//go:noinline\n//\n// Deprecated: use G\n// instead.\n//lint:ignore x\n"
     "//export F\nfunc F() {}\n",
     {R"j("doc":"F does things.\n\nDeprecated: use G\ninstead.","deprecated":"use G\ninstead.","directives":["//go:noinline","//lint:ignore x","//export F"])j"}},
    {"deprecation from the group's doc",
     "package p\n\n// Deprecated: old.\nvar (\n\t// X is x.\n\tX int\n)\n",
     {R"j("doc":"X is x.","group_doc":"Deprecated: old.","deprecated":"old.")j"}},
    {"a group of directives alone gives directives and no doc",
     "package p\n\n// Prose.\n\n//go:noinline\nfunc F() {}\n",
     {R"j("signature":"func F()","pos":[6,6,41],"span":[[6,1,36],[6,12,47]],"body_span":[[6,10,45],[6,12,47]],"directives":["//go:noinline"])j"},
     {"Prose", R"j("doc")j"}},
    {"a comment a blank line above documents nothing",
     "package p\n\n// Far.\n\nfunc F() {}\nvar v int // v\nfunc G() {}\n",
     {R"j("line_comment":"v")j"}, {"Far", R"j("doc")j"}},
    {"a trailing comment is no lead comment, and one before code on its line no line comment",
     "package p\nvar a = 1 // a\nvar b = 2\nvar c = 3 /* c */; var d = 4\n",
     {R"j("name":"a","kind":"var","signature":"var a","pos":[2,5,14],"span":[[2,5,14],[2,10,19]],"decl_span":[[2,1,10],[2,10,19]],"line_comment":"a"})j",
      R"j("name":"b","kind":"var","signature":"var b","pos":[3,5,29],"span":[[3,5,29],[3,10,34]],"decl_span":[[3,1,25],[3,10,34]]})j",
      R"j("name":"c","kind":"var","signature":"var c","pos":[4,5,39],"span":[[4,5,39],[4,10,44]],"decl_span":[[4,1,35],[4,10,44]]})j"}},
    {"a line comment after an explicit semicolon or a lone carriage return",
     "package p\ntype T int; // t\ntype U int\r// u\n",
     {R"j("line_comment":"t")j", R"j("line_comment":"u")j"}},
    {"package doc by Go's rule",
     "// Copyright.\n\n// Package p does.\npackage p\n", {R"j("package_doc":"Package p does.")j"}},
    {"no package doc across a blank line", "// Copyright.\n\npackage p\n", {}, {"package_doc"}},
};
INSTANTIATE_TEST_SUITE_P(Docs, RichDocument, testing::ValuesIn(kDocs));

const DocumentCase kFiles[] = {
    {"imports",
     "package p\nimport \"fmt\"\nimport (\n\tstr \"strings\"\n\t_ `embed`\n\t. \"m\\x2fx\"\n)\n",
     {R"j({"package":"p","imports":[{"path":"fmt","pos":[2,8,17]},{"path":"strings","name":"str","pos":[4,2,33]},{"path":"embed","name":"_","pos":[5,2,48]},{"path":"m/x","name":".","pos":[6,2,59]}]})j"}},
    {"build, generated, generate",
     "// Code generated by hand. DO NOT EDIT.\n\n//go:build ((linux && amd64)) || (!cgo)\n"
     "//go:build other\n\n// Package p.\npackage p\n\n//go:generate stringer -type T\r\r\n"
     "\t//go:generate not at column 1\n//go:generate  two spaces\n",
     {R"j({"package":"p","package_doc":"Package p.","generated":true,"build":"(linux \u0026\u0026 amd64) || !cgo","generate":["stringer -type T"," two spaces"]})j"}},
    {"a generated mark only before the package clause",
     "package p\n\n// Code generated by hand. DO NOT EDIT.\nvar x int\n", {}, {R"j("generated":true)j"}},
    {"a byte order mark counts in columns and offsets",
     "\xEF\xBB\xBFpackage p; var X int\n",
     {R"j("name":"X","kind":"var","exported":true,"signature":"var X int","pos":[1,19,18])j"}},
    {"CRLF line ends",
     "package p\r\n\r\n// Doc line.\r\n// Second.\r\ntype T struct {\r\n\tA int `json:\"a\"` // a\r\n}\r\n"
     "const S = `x\r\ny`\r\n",
     {R"j("doc":"Doc line.\nSecond.")j",
      R"j({"name":"A","type":"int","tag":"json:\"a\"","exported":true,"line_comment":"a","pos":[6,2,57]})j",
      R"j("value":"`x\ny`")j", R"j("span":[[5,6,44],[7,2,81]])j"}},
    {"bytes that are not UTF-8, from escapes",
     "package p\ntype T struct {\n\tA int \"a\\xffb\"\n}\nconst C = \"\\xc0\"\n",
     {R"j("tag":"a\ufffdb")j", R"j("value":"\"\\xc0\"")j"}},
    {"exported by an upper-case letter beyond ASCII",
     "package p\nvar \xc3\x89t\xc3\xa9 int\nvar \xc3\xa9t\xc3\xa9 int\n",
     {"\"name\":\"\xc3\x89t\xc3\xa9\",\"kind\":\"var\",\"exported\":true",
      "\"name\":\"\xc3\xa9t\xc3\xa9\",\"kind\":\"var\",\"signature\""}},
};
INSTANTIATE_TEST_SUITE_P(Files, RichDocument, testing::ValuesIn(kFiles));

struct BuildCase {
  const char* line;
  const char* expression;  // null when the line gives none
};

TEST(RichBuild, NormalFormOfTheExpression) {
  const BuildCase cases[] = {
      {"//go:build linux", "linux"},
      {"//go:build (linux)", "linux"},
      {"//go:build ((linux && amd64)) || (!cgo)", "(linux && amd64) || !cgo"},
      {"//go:build a || b && c", "a || (b && c)"},
      {"//go:build (a || b) && c", "(a || b) && c"},
      {"//go:build a && (b && c)", "a && b && c"},
      {"//go:build !(a && b) || !!c", "!(a && b) || !!c"},
      {"//go:build\tgo1.18 && go_1.x  ", "go1.18 && go_1.x"},
      {"//go:build", nullptr},
      {"//go:buildlinux", nullptr},
      {"// go:build linux", nullptr},
      {"//go:build linux &&", nullptr},
      {"//go:build (linux", nullptr},
      {"//go:build linux)", nullptr},
      {"//go:build linux darwin", nullptr},
      {"//go:build a & b", nullptr},
      {"//go:build ()", nullptr},
      {"//go:build !", nullptr},
  };
  for (const BuildCase& c : cases) {
    std::optional<std::string> expression = goBuildExpression(c.line);
    if (c.expression == nullptr) {
      EXPECT_FALSE(expression) << c.line << " gave " << expression.value_or("");
    } else {
      EXPECT_EQ(expression.value_or("(none)"), c.expression) << c.line;
    }
  }
}

TEST(RichBuild, DeepParenthesesNeedNoStack) {
  std::string line = "//go:build " + std::string(1'000'000, '(') + "a" + std::string(1'000'000, ')');
  EXPECT_EQ(goBuildExpression(line).value_or("(none)"), "a");
  std::string nots = "//go:build " + std::string(1'000'000, '!') + "a";
  EXPECT_EQ(goBuildExpression(nots).value_or("(none)").size(), 1'000'001u);
}

std::vector<std::filesystem::path> goldenSources() {
  std::vector<std::filesystem::path> sources;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(DECLSIFT_TEST_DATA "/golden")) {
    if (entry.path().extension() == ".go") sources.push_back(entry.path());
  }
  std::sort(sources.begin(), sources.end());
  return sources;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// On every golden fixture: the data and the document agree, the document
// is the same however it is reached, the failures are the default form's,
// and decls[i] names the default form's i-th record after the package one.
TEST(RichForm, AgreesWithTheDefaultFormOnTheGoldenFixtures) {
  const std::vector<std::filesystem::path> sources = goldenSources();
  ASSERT_GT(sources.size(), 20u);
  std::size_t described = 0;
  for (const std::filesystem::path& path : sources) {
    SCOPED_TRACE(path.string());
    const std::string source = contents(path);
    Description basic = describeSource(source, path.string());
    RichDescription rich = describeRichSource(source, path.string());
    EncodedRichDescription encoded = encodeRichSource(source, path.string());
    EncodedRichDescription read = encodeRichFile(path.string());
    EXPECT_EQ(rich.exitStatus, basic.exitStatus);
    EXPECT_EQ(rich.failureText, basic.failureText);
    EXPECT_EQ(encoded.failureText, basic.failureText);
    EXPECT_EQ(rich.firstError.line, basic.firstError.line);
    EXPECT_EQ(rich.firstError.message, basic.firstError.message);
    EXPECT_EQ(read.document, encoded.document);
    EXPECT_EQ(read.sourceBytes, source.size());
    if (basic.failed) {
      EXPECT_EQ(encoded.document, "");
      continue;
    }
    ++described;
    EXPECT_EQ(richDocument(rich.file), encoded.document);
    std::vector<std::string> names;
    for (const GoDecl& record : basic.records) {
      if (record.Type != "package") names.push_back(record.Name);
    }
    std::vector<std::string> richNames;
    for (const RichDecl& decl : rich.file.decls) richNames.push_back(decl.name);
    EXPECT_EQ(richNames, names);
  }
  EXPECT_GT(described, 10u);
}

TEST(RichForm, ParseFailuresAreTheDefaultForms) {
  // Go's scanner takes no malformed UTF-8, in comments neither.
  const std::string sources[] = {
      "package p\n\n// Doc \xff x.\nfunc F() {}\n",
      "package p\nfunc F() {} /* \xc0 */\n",
      "package p\nfunc F( {}\n",
  };
  for (const std::string& source : sources) {
    EncodedRichDescription rich = encodeRichSource(source, "a.go");
    EncodedDescription basic = encodeSource(source, "a.go");
    EXPECT_EQ(rich.exitStatus, kParseFailure);
    EXPECT_EQ(rich.failureText, basic.failureText);
    EXPECT_EQ(rich.document, "");
  }
}

TEST(RichForm, ReadFailuresAreTheDefaultForms) {
  const std::string path = "/nonexistent/declsift/a.go";
  EncodedRichDescription encoded = encodeRichFile(path);
  RichDescription described = describeRichFile(path);
  EncodedDescription basic = encodeFile(path);
  EXPECT_EQ(encoded.exitStatus, kReadFailure);
  EXPECT_EQ(encoded.failureText, basic.failureText);
  EXPECT_EQ(described.failureText, basic.failureText);
  EXPECT_EQ(encoded.errorNumber, basic.errorNumber);
}

// A file of thousands of records: a group of constants and then types with
// fields and functions, so that the group, a type and its field, and the
// records' blocks begin and end at every kind of place. Each record keeps
// its documentation, its line comment, its place in the group and the
// spans that names declared together share, and both ways to the document
// agree.
TEST(RichForm, ThousandsOfRecordsKeepTheirOrderAndTheirParts) {
  constexpr int kConstants = 700;
  constexpr int kTypes = 3'000;
  std::string source = "package p\n\n// G is the group.\nconst (\n";
  for (int i = 0; i < kConstants; ++i) {
    source += "\tc" + std::to_string(i) + (i == 0 ? ", d0 = iota, iota" : "") + " // c\n";
  }
  source += ")\n";
  for (int i = 0; i < kTypes; ++i) {
    const std::string n = std::to_string(i);
    source += "\n// T" + n + " is a type.\ntype T" + n + " struct {\n\t// A is field " + n +
              ".\n\tA int // a" + n + "\n}\n";
    source += "\n// F" + n + " is a function.\nfunc F" + n + "() {}\n";
  }
  RichDescription described = describeRichSource(source, "many.go");
  EncodedRichDescription encoded = encodeRichSource(source, "many.go");
  ASSERT_FALSE(encoded.failed) << encoded.failureText;
  EXPECT_EQ(richDocument(described.file), encoded.document);

  const std::vector<RichDecl>& decls = described.file.decls;
  ASSERT_EQ(decls.size(), static_cast<std::size_t>(kConstants + 1 + 2 * kTypes));
  for (std::size_t i = 0; i <= kConstants; ++i) {
    SCOPED_TRACE(i);
    const RichDecl& constant = decls[i];
    EXPECT_EQ(constant.name, i == 1 ? "d0" : "c" + std::to_string(i == 0 ? 0 : i - 1));
    EXPECT_EQ(constant.groupDoc, "G is the group.");
    EXPECT_EQ(constant.lineComment, "c");
    ASSERT_TRUE(constant.group && constant.declSpan);
    EXPECT_EQ(constant.group->index, i == 0 ? 0 : i - 1);
    EXPECT_EQ(constant.declSpan->begin.line, 4);
    EXPECT_EQ(constant.span.begin.line, static_cast<std::int64_t>(i == 0 ? 5 : 4 + i));
  }
  for (int i = 0; i < kTypes; ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    const RichDecl& type = decls[kConstants + 1 + 2 * static_cast<std::size_t>(i)];
    const RichDecl& function = decls[kConstants + 2 + 2 * static_cast<std::size_t>(i)];
    EXPECT_EQ(type.name, "T" + n);
    EXPECT_EQ(type.doc, "T" + n + " is a type.");
    ASSERT_EQ(type.fields.size(), 1u);
    EXPECT_EQ(type.fields[0].doc, "A is field " + n + ".");
    EXPECT_EQ(type.fields[0].lineComment, "a" + n);
    EXPECT_EQ(type.fields[0].pos.line, type.pos.line + 2);
    EXPECT_EQ(function.name, "F" + n);
    EXPECT_EQ(function.doc, "F" + n + " is a function.");
    EXPECT_EQ(function.pos.line, type.pos.line + 6);
  }
}

// Runs in the child: the rich form of 140,000 variables under a limit of
// 288 MB beyond what the process holds. Their records take 121 MB; kept in
// one vector, which doubled as it grew, they took up to 340 MB at once.
// Reports the status on stderr, where the death test reads it.
[[noreturn]] void encodeManyRecordsUnderLimit() {
  std::string many = "package p\n";
  for (int i = 0; i < 140'000; ++i) many += "var v" + std::to_string(i) + " = 1\n";
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (std::size_t{288} << 20);
  if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
  std::fprintf(stderr, "status %d\n", encodeRichSource(many, "many.go").exitStatus);
  ::_exit(0);
}

TEST(RichFormDeathTest, ManyRecordsAreNotHeldTwice) {
#ifdef DECLSIFT_NO_MEMORY_LIMITS
  GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
  EXPECT_EXIT(encodeManyRecordsUnderLimit(), testing::ExitedWithCode(0), "^status 0\n$");
}

std::string repeat(std::string_view piece, int count) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Types, values and constraints nested as deep as the parser accepts are
// written without recursion, in the walk and in the document.
TEST(NestingLimit, RichFormWritesTheDeepestTexts) {
  constexpr int kDepth = 99'990;
  const std::string sources[] = {
      "package p\nvar x " + repeat("*", kDepth) + "int\n",
      "package p\nconst c = " + repeat("(", kDepth) + "1" + repeat(")", kDepth) + "\n",
      "package p\nconst c = " + repeat("^", kDepth) + "1\n",
      "package p\nfunc F[T " + repeat("[]", kDepth) + "int]() {}\n",
      "package p\ntype A = " + repeat("T[", kDepth / 2) + "int" + repeat("]", kDepth / 2) + "\n",
      "package p\ntype C " + repeat("chan ", kDepth) + "int\n",
  };
  for (const std::string& source : sources) {
    EncodedRichDescription encoded = encodeRichSource(source, "a.go");
    ASSERT_FALSE(encoded.failed) << encoded.failureText;
    EXPECT_GT(encoded.document.size(), static_cast<std::size_t>(kDepth)) << source.substr(0, 40);
  }
}

}  // namespace
}  // namespace declsift::extract
