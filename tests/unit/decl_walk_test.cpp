/*
 * Feeds hand-made declarations to a DeclarationWalk and compares the records it appends with
 * expected names, kinds and lines. Nodes owns each node and list, so it has to outlive the walk
 * that reads them. Offsets are chosen against a table of ten-byte lines, which makes each expected
 * line easy to work out.
 */
#include "extract/decl_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace declsift::extract {
namespace {

using namespace syntax;

// Hand-built nodes for shapes that a parse without errors never gives, so
// that the walk's fallbacks can be checked.
class Nodes {
 public:
  template <typename T>
  T* make() {
    auto node = std::make_unique<T>();
    // Types without a kKind constant skip this step, so one function serves declarations and plain
    // parts such as field lists.
    if constexpr (requires { T::kKind; }) node->kind = T::kKind;
    T* raw = node.get();
    // A shared_ptr to const void still deletes the object as a T, so nodes of unrelated types can
    // share one vector.
    owned_.push_back(std::shared_ptr<const void>(std::move(node)));
    return raw;
  }

  const Identifier* identifier(std::string_view name, Offset pos) {
    auto* node = make<Identifier>();
    node->name = name;
    node->pos = pos;
    return node;
  }

  template <typename T>
  std::span<T* const> list(std::vector<T*> items) {
    // The span returned below only points into this vector, so the vector is kept on the heap,
    // where growth of owned_ does not move its elements.
    auto kept = std::make_shared<std::vector<T*>>(std::move(items));
    owned_.push_back(kept);
    return {kept->data(), kept->size()};
  }

 private:
  std::vector<std::shared_ptr<const void>> owned_;
};

// Ten lines of ten bytes each.
source::PositionTable tenLines() {
  source::PositionTable table("w.go", 100);
  for (Offset start = 10; start < 100; start += 10) table.addLineStart(start);
  return table;
}

std::vector<std::string> namesAndKinds(const std::vector<GoDecl>& records) {
  std::vector<std::string> result;
  for (const GoDecl& record : records) result.push_back(record.Name + ":" + record.Type);
  return result;
}

TEST(DeclarationWalkTest, SkipsMissingEntriesAndKeepsRecordsBefore) {
  Nodes nodes;
  auto* untyped = nodes.make<TypeSpec>();
  untyped->name = nodes.identifier("Untyped", 21);
  auto* values = nodes.make<ValueSpec>();
  // The null name must be passed over without losing y after it.
  values->names = nodes.list<const Identifier>({nullptr, nodes.identifier("y", 33)});
  auto* import = nodes.make<ImportSpec>();
  auto* general = nodes.make<GenDecl>();
  general->keywordPos = 10;
  general->keyword = TokenKind::Var;
  general->leftParen = 14;
  general->specs = nodes.list<const DeclSpec>({nullptr, untyped, values, import});
  general->rightParen = 40;

  auto* emptyReceiver = nodes.make<FieldList>();
  auto* signature = nodes.make<FuncType>();
  signature->funcPos = 50;
  signature->params = nodes.make<FieldList>();
  auto* function = nodes.make<FuncDecl>();
  // A receiver list that is present but empty must give the same result as a plain function: an
  // empty Receiver and a FullName of just "f".
  function->receiver = emptyReceiver;
  function->name = nodes.identifier("f", 58);
  function->type = signature;

  source::PositionTable table = tenLines();
  DeclarationWalk walk(table);
  walk.declaration(*general);
  walk.declaration(*nodes.make<BadDecl>());
  walk.declaration(*function);

  DocumentationIndex documentation({}, table);
  // The walk appends to a list that already has an entry, which must stay first and unchanged.
  std::vector<GoDecl> records(1);
  records[0].Name = "package";
  records[0].Type = "package";
  walk.appendRecords(documentation, records);

  EXPECT_EQ(namesAndKinds(records),
            (std::vector<std::string>{"package:package", "Untyped:type", "y:var", "f:func"}));
  EXPECT_EQ(records[1].StartLine, 2);  // the keyword's line
  EXPECT_EQ(records[2].StartLine, 4);  // the name's own line
  EXPECT_EQ(records[2].EndLine, 4);
  EXPECT_EQ(records[3].FullName, "f");
  EXPECT_EQ(records[3].Receiver, "");
  EXPECT_EQ(records[3].StartLine, 6);
}

}  // namespace
}  // namespace declsift::extract
