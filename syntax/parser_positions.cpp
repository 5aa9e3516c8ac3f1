/*
 * Computes where a syntax node begins in the source from offsets stored in the tree. Kinds that
 * record their own first token answer at once; the others hand over to their leftmost child, so
 * the walk goes down the left edge of the tree. Nothing is changed or cached, and kNoPosition
 * results when that edge ends in a null child or an unset offset.
 */
#include "syntax/ast.h"

namespace declsift::syntax {
namespace {

Offset startOfFieldList(const FieldList* list) {
  if (list == nullptr) return kNoPosition;
  if (list->opening != kNoPosition) return list->opening;
  return kNoPosition;
}

}  // namespace

// Follows the first child until a node knows its own first byte.
Offset startOf(const Node* node) {
  // A loop instead of recursion, so a long chain such as a.b().c() or a + b + c costs no stack
  // however deep its left side goes.
  while (node != nullptr) {
    // Each case must return or move `node` to a child: with no default, a kind without a case
    // would keep the loop on the same node.
    switch (node->kind) {
      case NodeKind::BadExpr:
        return static_cast<const BadExpr*>(node)->from;
      case NodeKind::Identifier:
        return static_cast<const Identifier*>(node)->pos;
      case NodeKind::Ellipsis:
        return static_cast<const Ellipsis*>(node)->pos;
      case NodeKind::BasicLiteral:
        return static_cast<const BasicLiteral*>(node)->pos;
      case NodeKind::FuncLiteral:
        node = static_cast<const FuncLiteral*>(node)->type;
        break;
      case NodeKind::CompositeLiteral: {
        auto literal = static_cast<const CompositeLiteral*>(node);
        // An element with its type left out, like the inner braces of [][]int{{1}}, has only its
        // brace to start from.
        if (literal->type == nullptr) return literal->leftBrace;
        node = literal->type;
        break;
      }
      case NodeKind::ParenExpr:
        return static_cast<const ParenExpr*>(node)->leftParen;
      case NodeKind::SelectorExpr:
        // Postfix forms are written after their operand: for a.b(c)[0] the walk goes from index to
        // call to selector and ends at a.
        node = static_cast<const SelectorExpr*>(node)->operand;
        break;
      case NodeKind::IndexExpr:
        node = static_cast<const IndexExpr*>(node)->operand;
        break;
      case NodeKind::SliceExpr:
        node = static_cast<const SliceExpr*>(node)->operand;
        break;
      case NodeKind::TypeAssertExpr:
        node = static_cast<const TypeAssertExpr*>(node)->operand;
        break;
      case NodeKind::CallExpr:
        node = static_cast<const CallExpr*>(node)->function;
        break;
      case NodeKind::StarExpr:
        return static_cast<const StarExpr*>(node)->star;
      case NodeKind::UnaryExpr:
        return static_cast<const UnaryExpr*>(node)->opPos;
      case NodeKind::BinaryExpr:
        // For a*b + c the root is the +, its left is the *, and the left of that is a.
        node = static_cast<const BinaryExpr*>(node)->left;
        break;
      case NodeKind::KeyValueExpr:
        node = static_cast<const KeyValueExpr*>(node)->key;
        break;
      case NodeKind::ArrayType:
        return static_cast<const ArrayType*>(node)->leftBracket;
      case NodeKind::StructType:
        return static_cast<const StructType*>(node)->structPos;
      case NodeKind::FuncType: {
        auto type = static_cast<const FuncType*>(node);
        // A signature without a `func` keyword begins at its parameters; with no parameter list
        // either, the result is kNoPosition.
        if (type->funcPos != kNoPosition || type->params == nullptr) return type->funcPos;
        return startOfFieldList(type->params);
      }
      case NodeKind::InterfaceType:
        return static_cast<const InterfaceType*>(node)->interfacePos;
      case NodeKind::MapType:
        return static_cast<const MapType*>(node)->mapPos;
      case NodeKind::ChanType:
        // Not `arrow`, which may come after `chan`; parseUnaryOperation updates `begin` when it
        // gives a leading `<-` to the type.
        return static_cast<const ChanType*>(node)->begin;
      case NodeKind::BadStmt:
        return static_cast<const BadStmt*>(node)->from;
      case NodeKind::DeclStmt:
        node = static_cast<const DeclStmt*>(node)->decl;
        break;
      case NodeKind::EmptyStmt:
        return static_cast<const EmptyStmt*>(node)->semicolon;
      case NodeKind::LabeledStmt:
        node = static_cast<const LabeledStmt*>(node)->label;
        break;
      case NodeKind::ExprStmt:
        node = static_cast<const ExprStmt*>(node)->expr;
        break;
      case NodeKind::SendStmt:
        node = static_cast<const SendStmt*>(node)->channel;
        break;
      case NodeKind::IncDecStmt:
        node = static_cast<const IncDecStmt*>(node)->operand;
        break;
      case NodeKind::AssignStmt: {
        auto assign = static_cast<const AssignStmt*>(node);
        // Keeps left[0] in range: with no left operand, the operator's offset stands in.
        if (assign->left.empty()) return assign->opPos;
        node = assign->left[0];
        break;
      }
      case NodeKind::GoStmt:
        return static_cast<const GoStmt*>(node)->goPos;
      case NodeKind::DeferStmt:
        return static_cast<const DeferStmt*>(node)->deferPos;
      case NodeKind::ReturnStmt:
        return static_cast<const ReturnStmt*>(node)->returnPos;
      case NodeKind::BranchStmt:
        return static_cast<const BranchStmt*>(node)->pos;
      case NodeKind::BlockStmt:
        return static_cast<const BlockStmt*>(node)->leftBrace;
      case NodeKind::IfStmt:
        return static_cast<const IfStmt*>(node)->ifPos;
      case NodeKind::CaseClause:
        return static_cast<const CaseClause*>(node)->casePos;
      case NodeKind::SwitchStmt:
        return static_cast<const SwitchStmt*>(node)->switchPos;
      case NodeKind::TypeSwitchStmt:
        return static_cast<const TypeSwitchStmt*>(node)->switchPos;
      case NodeKind::CommClause:
        return static_cast<const CommClause*>(node)->casePos;
      case NodeKind::SelectStmt:
        return static_cast<const SelectStmt*>(node)->selectPos;
      case NodeKind::ForStmt:
        return static_cast<const ForStmt*>(node)->forPos;
      case NodeKind::RangeStmt:
        return static_cast<const RangeStmt*>(node)->forPos;
      case NodeKind::ImportSpec: {
        auto declSpec = static_cast<const ImportSpec*>(node);
        // A dot import has a name too, made by parseImportSpec at the period; without a name the
        // path literal comes first.
        if (declSpec->name != nullptr) return declSpec->name->pos;
        node = declSpec->path;
        break;
      }
      case NodeKind::ValueSpec: {
        auto declSpec = static_cast<const ValueSpec*>(node);
        if (declSpec->names.empty()) return kNoPosition;
        // The keyword belongs to the enclosing GenDecl, so in `var x, y int` the spec begins at x.
        node = declSpec->names[0];
        break;
      }
      case NodeKind::TypeSpec:
        node = static_cast<const TypeSpec*>(node)->name;
        break;
      case NodeKind::BadDecl:
        return static_cast<const BadDecl*>(node)->from;
      case NodeKind::GenDecl:
        return static_cast<const GenDecl*>(node)->keywordPos;
      case NodeKind::FuncDecl:
        // parseFunctionDecl stores the offset of `func` in the type, so this gives the start of
        // the whole declaration, before receiver and name.
        node = static_cast<const FuncDecl*>(node)->type;
        break;
    }
  }
  return kNoPosition;
}

}  // namespace declsift::syntax
