/*
 * Checks the text that astTypeToString gives for Go type expressions, in two ways that back each
 * other up. The first builds syntax trees by hand, which also allows shapes that no source text
 * spells, such as a pointer with no operand, and very deep ones. The second parses a small Go
 * source and renders the type inside the parser's callback. Both compare with literal strings, and
 * they share many cases, so a type that passes by hand but fails when parsed points to the
 * parser's tree rather than to the rendering.
 */
#include "extract/type_render.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "syntax/parser.h"

namespace declsift::extract {
namespace {

using namespace syntax;

// Builds syntax nodes by hand and keeps them alive for one test.
class NodeBuilder {
 public:
  const Expr* identifier(std::string_view name) {
    auto* node = make<Identifier>();
    node->name = name;
    return node;
  }
  const Expr* pointer(const Expr* base) {
    auto* node = make<StarExpr>();
    node->operand = base;
    return node;
  }
  // The downcast holds because identifier() makes nothing but Identifier nodes.
  const Expr* selector(const Expr* operand, std::string_view name) {
    auto* node = make<SelectorExpr>();
    node->operand = operand;
    node->selector = static_cast<const Identifier*>(identifier(name));
    return node;
  }
  // A null length stands for a slice; `[...]` passes a variadic node with no element as its
  // length.
  const Expr* array(const Expr* length, const Expr* element) {
    auto* node = make<ArrayType>();
    node->length = length;
    node->element = element;
    return node;
  }
  const Expr* slice(const Expr* element) { return array(nullptr, element); }
  const Expr* map(const Expr* key, const Expr* value) {
    auto* node = make<MapType>();
    node->key = key;
    node->value = value;
    return node;
  }
  const Expr* function() {
    auto* node = make<FuncType>();
    node->params = &emptyList_;
    return node;
  }
  const Expr* channel(const Expr* value) {
    auto* node = make<ChanType>();
    node->value = value;
    return node;
  }
  // The node gets a pointer into the argument list, so the list is first moved into lists_. When
  // lists_ grows, the inner vectors are moved and their heap buffers stay where they are, so the
  // pointers in earlier nodes stay valid.
  const Expr* instance(const Expr* generic, std::vector<const Expr*> arguments) {
    auto* node = make<IndexExpr>();
    node->operand = generic;
    auto& kept = lists_.emplace_back(std::move(arguments));
    node->indices = NodeList<const Expr>(kept.data(), kept.size());
    return node;
  }
  const Expr* variadic(const Expr* element) {
    auto* node = make<Ellipsis>();
    node->element = element;
    return node;
  }
  const Expr* structure() {
    auto* node = make<StructType>();
    node->fields = &emptyList_;
    return node;
  }
  const Expr* interface() {
    auto* node = make<InterfaceType>();
    node->methods = &emptyList_;
    return node;
  }
  const Expr* parenthesised(const Expr* inner) {
    auto* node = make<ParenExpr>();
    node->inner = inner;
    return node;
  }
  const Expr* integer(std::string_view text) {
    auto* node = make<BasicLiteral>();
    node->literalKind = TokenKind::Int;
    node->text = text;
    return node;
  }

 private:
  // Sets the kind tag from the type itself, so that the two cannot disagree, and leaves the other
  // fields for the caller to fill. The pointer stays valid as long as the builder lives.
  template <typename T>
  T* make() {
    auto node = std::make_unique<T>();
    node->kind = T::kKind;
    T* raw = node.get();
    // Shared pointers to void let one vector own nodes of different types: each remembers how to
    // delete the type it was made from.
    owned_.push_back(std::shared_ptr<const void>(std::move(node)));
    return raw;
  }

  // Shared by the function, struct and interface nodes, which hold its address: the builder must
  // stay in place while they are in use.
  FieldList emptyList_{};
  std::vector<std::shared_ptr<const void>> owned_;
  std::vector<std::vector<const Expr*>> lists_;
};

// `source` only labels a failure and is never parsed, which is why it can read "absent"; `build`
// makes the tree that is rendered.
struct RenderCase {
  const char* source;
  std::function<const Expr*(NodeBuilder&)> build;
  const char* text;
};

// The cases pin two rules. An array's length is dropped, so `[3]int` gives `[]int`. A part that
// has no rendering becomes "unknown" in its own place while the text around it stays, so `[]chan
// int` gives `[]unknown`.
TEST(AstTypeToStringTest, RendersEveryKind) {
  using B = NodeBuilder;
  const RenderCase cases[] = {
      {"int", [](B& b) { return b.identifier("int"); }, "int"},
      {"any", [](B& b) { return b.identifier("any"); }, "any"},
      {"*T", [](B& b) { return b.pointer(b.identifier("T")); }, "*T"},
      {"**T", [](B& b) { return b.pointer(b.pointer(b.identifier("T"))); }, "**T"},
      {"pkg.T", [](B& b) { return b.selector(b.identifier("pkg"), "T"); }, "pkg.T"},
      {"*pkg.T", [](B& b) { return b.pointer(b.selector(b.identifier("pkg"), "T")); }, "*pkg.T"},
      {"[3]int", [](B& b) { return b.array(b.integer("3"), b.identifier("int")); }, "[]int"},
      {"[]*pkg.T",
       [](B& b) { return b.slice(b.pointer(b.selector(b.identifier("pkg"), "T"))); },
       "[]*pkg.T"},
      {"[][2]float64",
       [](B& b) { return b.slice(b.array(b.integer("2"), b.identifier("float64"))); },
       "[][]float64"},
      {"[...]int", [](B& b) { return b.array(b.variadic(nullptr), b.identifier("int")); },
       "[]int"},
      {"map[string][]int",
       [](B& b) { return b.map(b.identifier("string"), b.slice(b.identifier("int"))); },
       "map[string][]int"},
      {"map[K]*V", [](B& b) { return b.map(b.identifier("K"), b.pointer(b.identifier("V"))); },
       "map[K]*V"},
      {"map[map[a]b]map[c][]d",
       [](B& b) {
         // Maps nest on both sides: the key renders as `map[a]b` and the value as `map[c][]d`, and
         // the outer map puts them together as `map[` + key + `]` + value.
         return b.map(b.map(b.identifier("a"), b.identifier("b")),
                      b.map(b.identifier("c"), b.slice(b.identifier("d"))));
       },
       "map[map[a]b]map[c][]d"},
      {"func()", [](B& b) { return b.function(); }, "unknown"},
      {"chan int", [](B& b) { return b.channel(b.identifier("int")); }, "unknown"},
      {"[]chan int", [](B& b) { return b.slice(b.channel(b.identifier("int"))); }, "[]unknown"},
      {"map[string]func() error", [](B& b) { return b.map(b.identifier("string"), b.function()); },
       "map[string]unknown"},
      {"map[func()]int", [](B& b) { return b.map(b.function(), b.identifier("int")); },
       "map[unknown]int"},
      {"List[T]", [](B& b) { return b.instance(b.identifier("List"), {b.identifier("T")}); },
       "unknown"},
      {"List[K, V]",
       [](B& b) {
         return b.instance(b.identifier("List"), {b.identifier("K"), b.identifier("V")});
       },
       "unknown"},
      {"*List[T]",
       [](B& b) { return b.pointer(b.instance(b.identifier("List"), {b.identifier("T")})); },
       "*unknown"},
      {"pkg.List[T]",
       [](B& b) {
         // The instance is the outermost node, so "unknown" replaces the package name too; in
         // `(p).T` below it is only the operand that is lost, and `.T` remains.
         return b.instance(b.selector(b.identifier("pkg"), "List"), {b.identifier("T")});
       },
       "unknown"},
      {"...T", [](B& b) { return b.variadic(b.identifier("T")); }, "unknown"},
      {"struct{}", [](B& b) { return b.structure(); }, "unknown"},
      {"interface{}", [](B& b) { return b.interface(); }, "unknown"},
      {"(T)", [](B& b) { return b.parenthesised(b.identifier("T")); }, "unknown"},
      {"*(T)", [](B& b) { return b.pointer(b.parenthesised(b.identifier("T"))); }, "*unknown"},
      {"(p).T", [](B& b) { return b.selector(b.parenthesised(b.identifier("p")), "T"); },
       "unknown.T"},
      {"absent", [](B&) { return nullptr; }, "unknown"},
      {"*<absent>", [](B& b) { return b.pointer(nullptr); }, "*unknown"},
      {"map[<absent>]<absent>", [](B& b) { return b.map(nullptr, nullptr); },
       "map[unknown]unknown"},
  };
  for (const RenderCase& c : cases) {
    // A fresh builder for each case keeps its nodes alive through the rendering and frees them
    // before the next.
    NodeBuilder builder;
    EXPECT_EQ(astTypeToString(c.build(builder)), c.text) << c.source;
  }
}

// Twice the nesting the parser accepts: far more than a call stack holds
// for a recursive rendering.
TEST(AstTypeToStringTest, DeepNestingNeedsNoRecursion) {
  constexpr int kDepth = 200'000;
  NodeBuilder builder;
  const Expr* pointers = builder.identifier("T");
  const Expr* maps = builder.identifier("V");
  // Each pass wraps the trees of the pass before, so the innermost type is made first. Nodes point
  // to each other without owning, and the builder frees them from its flat vector, so releasing
  // the trees does not recurse either.
  for (int i = 0; i < kDepth; ++i) {
    pointers = builder.pointer(pointers);
    maps = builder.map(builder.identifier("K"), maps);
  }
  // 200,000 stars and the T: 200,001 characters.
  EXPECT_EQ(astTypeToString(pointers), std::string(kDepth, '*') + "T");
  std::string expected;
  // Only the value side nests, six characters a level, for 1,200,001 with the final V.
  for (int i = 0; i < kDepth; ++i) expected += "map[K]";
  EXPECT_EQ(astTypeToString(maps), expected + "V");
}

// Renders the type of the file's first type declaration while its nodes
// are still alive.
class FirstTypeRenderer : public DeclarationSink {
 public:
  void declaration(const Decl& decl) override {
    const auto* general = as<GenDecl>(&decl);
    // Passes over everything until a type has been rendered, then ignores the rest, so later
    // declarations cannot replace the text. Only the first spec of a group is looked at.
    if (rendered_ || general == nullptr || general->specs.empty()) return;
    if (const auto* declSpec = as<TypeSpec>(general->specs.front())) {
      text_ = astTypeToString(declSpec->type);
      rendered_ = true;
    }
  }
  const std::string& text() const { return text_; }

 private:
  bool rendered_ = false;
  std::string text_;
};

// Wraps the type in a one-line file: `*T` becomes `package p; type T *T`. The result is empty if
// no type declaration reached the renderer.
std::string renderParsed(const std::string& type) {
  std::string source = "package p; type T " + type;
  source::PositionTable table("t.go", static_cast<Offset>(source.size()));
  ErrorList errors(table);
  FirstTypeRenderer renderer;
  parseFile(source, table, errors, renderer);
  // A parse error is reported with the type that caused it, but does not stop the test; EXPECT is
  // needed here because googletest's ASSERT macros work only in functions that return void.
  EXPECT_TRUE(errors.empty()) << type << ": " << errors.render();
  return renderer.text();
}

// Adds what only the parser can show: that `[N+1]` is read as an array length, and that
// parentheses stay in the tree, so `*(pkg.T)` gives `*unknown` and not `*pkg.T`.
TEST(AstTypeToStringTest, RendersParsedTypes) {
  struct ParsedCase {
    const char* type;
    const char* text;
  };
  const ParsedCase cases[] = {
      {"int", "int"},
      {"any", "any"},
      {"*T", "*T"},
      {"**T", "**T"},
      {"pkg.T", "pkg.T"},
      {"*pkg.T", "*pkg.T"},
      {"[3]int", "[]int"},
      {"[]*pkg.T", "[]*pkg.T"},
      {"[][2]float64", "[][]float64"},
      {"[N+1]map[K]V", "[]map[K]V"},
      {"map[string][]int", "map[string][]int"},
      {"map[K]*V", "map[K]*V"},
      {"func()", "unknown"},
      {"chan int", "unknown"},
      {"<-chan int", "unknown"},
      {"[]chan int", "[]unknown"},
      {"map[string]func() error", "map[string]unknown"},
      {"List[T]", "unknown"},
      {"List[K, V]", "unknown"},
      {"*List[T]", "*unknown"},
      {"pkg.List[T]", "unknown"},
      {"struct{}", "unknown"},
      {"interface{}", "unknown"},
      {"(T)", "unknown"},
      {"*(T)", "*unknown"},
      {"*(pkg.T)", "*unknown"},
  };
  for (const ParsedCase& c : cases) EXPECT_EQ(renderParsed(c.type), c.text) << c.type;
}

}  // namespace
}  // namespace declsift::extract
