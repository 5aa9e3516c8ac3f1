/*
 * Computes the offset just past a syntax tree node or a field list. Both endOf overloads enter one
 * loop that holds a current node or list: a step either works out the end from a stored position
 * and a token width, or makes the child that stands last in the source current and goes round
 * again. The answer is kNoPosition when the walk reaches a null node or a list or statement with
 * nothing in it to measure. The tree is only read, and no result is kept between calls.
 */
#include <string_view>

#include "syntax/ast.h"

namespace declsift::syntax {
namespace {

// The length of a literal as Go counts it: a raw string loses its carriage
// returns.
Offset literalLength(const BasicLiteral* literal) {
  std::string_view text = literal->text;
  // The emptiness test has to come before text[0] is read. Only a string that opens with a
  // backquote needs its bytes counted; any other literal is as long as its text.
  if (literal->literalKind != TokenKind::String || text.empty() || text[0] != '`') {
    return static_cast<Offset>(text.size());
  }
  // A backquoted string holding a, CR, LF, b is six bytes long and counts as 5, so at offset 10 it
  // ends at 15.
  Offset length = 0;
  for (char c : text) length += c != '\r';
  return length;
}

// The end of a node or of a field list, whichever is given. Each step moves
// to the last child, so the deepest tree costs no stack.
Offset endOfEither(const Node* node, const FieldList* list) {
  for (;;) {
    // The list is tested before the node, so a case below can switch to a list without clearing
    // the node it came from.
    if (list != nullptr) {
      if (list->closing != kNoPosition) return list->closing + 1;
      if (list->fields.empty() || list->fields.back() == nullptr) return kNoPosition;
      const Field* field = list->fields.back();
      // Without this the next round would look at the same list again and never reach the node
      // chosen below.
      list = nullptr;
      // A field is written as names, type, tag, so the parts are tried from the last to the first:
      // in "a, b int" with no tag the end is that of "int".
      if (field->tag != nullptr) {
        node = field->tag;
      } else if (field->type != nullptr) {
        node = field->type;
      } else if (!field->names.empty()) {
        node = field->names.back();
      } else {
        return kNoPosition;
      }
      continue;
    }
    // Children are handed on unchecked by many cases below, and a null one ends the walk here.
    if (node == nullptr) return kNoPosition;
    // Each case must return or change the node or list; a kind that did neither would keep the
    // loop on the same node forever.
    switch (node->kind) {
      case NodeKind::BadExpr:
        return static_cast<const BadExpr*>(node)->to;
      case NodeKind::Identifier: {
        auto identifier = static_cast<const Identifier*>(node);
        return identifier->pos + static_cast<Offset>(identifier->name.size());
      }
      case NodeKind::Ellipsis: {
        auto ellipsis = static_cast<const Ellipsis*>(node);
        // A bare "..." ends after its three dots: at offset 8 the end is 11.
        if (ellipsis->element == nullptr) return ellipsis->pos + 3;
        node = ellipsis->element;
        break;
      }
      case NodeKind::BasicLiteral: {
        auto literal = static_cast<const BasicLiteral*>(node);
        return literal->pos + literalLength(literal);
      }
      case NodeKind::FuncLiteral:
        node = static_cast<const FuncLiteral*>(node)->body;
        break;
      case NodeKind::CompositeLiteral:
        return static_cast<const CompositeLiteral*>(node)->rightBrace + 1;
      case NodeKind::ParenExpr:
        return static_cast<const ParenExpr*>(node)->rightParen + 1;
      case NodeKind::SelectorExpr:
        node = static_cast<const SelectorExpr*>(node)->selector;
        break;
      case NodeKind::IndexExpr:
        return static_cast<const IndexExpr*>(node)->rightBracket + 1;
      case NodeKind::SliceExpr:
        return static_cast<const SliceExpr*>(node)->rightBracket + 1;
      case NodeKind::TypeAssertExpr:
        return static_cast<const TypeAssertExpr*>(node)->rightParen + 1;
      case NodeKind::CallExpr:
        return static_cast<const CallExpr*>(node)->rightParen + 1;
      case NodeKind::StarExpr:
        node = static_cast<const StarExpr*>(node)->operand;
        break;
      case NodeKind::UnaryExpr:
        node = static_cast<const UnaryExpr*>(node)->operand;
        break;
      case NodeKind::BinaryExpr:
        node = static_cast<const BinaryExpr*>(node)->right;
        break;
      case NodeKind::KeyValueExpr:
        node = static_cast<const KeyValueExpr*>(node)->value;
        break;
      case NodeKind::ArrayType:
        node = static_cast<const ArrayType*>(node)->element;
        break;
      case NodeKind::StructType:
        list = static_cast<const StructType*>(node)->fields;
        // A null list has to be caught here: the loop would otherwise fall back to the unchanged
        // node and come to this case again without end.
        if (list == nullptr) return kNoPosition;
        break;
      case NodeKind::FuncType: {
        auto type = static_cast<const FuncType*>(node);
        // Results follow the parameters in the source, so they decide the end whenever there are
        // any.
        list = type->results != nullptr ? type->results : type->params;
        if (list == nullptr) return kNoPosition;
        break;
      }
      case NodeKind::InterfaceType:
        list = static_cast<const InterfaceType*>(node)->methods;
        if (list == nullptr) return kNoPosition;
        break;
      case NodeKind::MapType:
        node = static_cast<const MapType*>(node)->value;
        break;
      case NodeKind::ChanType:
        node = static_cast<const ChanType*>(node)->value;
        break;
      case NodeKind::BadStmt:
        return static_cast<const BadStmt*>(node)->to;
      case NodeKind::DeclStmt:
        node = static_cast<const DeclStmt*>(node)->decl;
        break;
      case NodeKind::EmptyStmt: {
        auto empty = static_cast<const EmptyStmt*>(node);
        // An implicit semicolon takes up no byte: with semicolon at 20 the end is 20, against 21
        // for a written one.
        return empty->implicit ? empty->semicolon : empty->semicolon + 1;
      }
      case NodeKind::LabeledStmt:
        node = static_cast<const LabeledStmt*>(node)->statement;
        break;
      case NodeKind::ExprStmt:
        node = static_cast<const ExprStmt*>(node)->expr;
        break;
      case NodeKind::SendStmt:
        node = static_cast<const SendStmt*>(node)->value;
        break;
      case NodeKind::IncDecStmt:
        // Both "++" and "--" are two bytes wide.
        return static_cast<const IncDecStmt*>(node)->opPos + 2;
      case NodeKind::AssignStmt: {
        auto assign = static_cast<const AssignStmt*>(node);
        // Calling back() on an empty vector is undefined, so the empty case is settled first, as
        // in the other cases that take a last element.
        if (assign->right.empty()) return kNoPosition;
        node = assign->right.back();
        break;
      }
      case NodeKind::GoStmt:
        node = static_cast<const GoStmt*>(node)->call;
        break;
      case NodeKind::DeferStmt:
        node = static_cast<const DeferStmt*>(node)->call;
        break;
      case NodeKind::ReturnStmt: {
        auto stmt = static_cast<const ReturnStmt*>(node);
        // The six letters of "return" are all there is to measure.
        if (stmt->results.empty()) return stmt->returnPos + 6;
        node = stmt->results.back();
        break;
      }
      case NodeKind::BranchStmt: {
        auto stmt = static_cast<const BranchStmt*>(node);
        if (stmt->label == nullptr) {
          // Without a label the keyword is the whole statement: "break" at offset 30 ends at 35.
          return stmt->pos + static_cast<Offset>(spelling(stmt->keyword).size());
        }
        node = stmt->label;
        break;
      }
      case NodeKind::BlockStmt: {
        auto block = static_cast<const BlockStmt*>(node);
        // When no closing brace is recorded, the end is that of the last statement, or just past
        // the opening brace if the block has none.
        if (block->rightBrace != kNoPosition) return block->rightBrace + 1;
        if (block->statements.empty()) return block->leftBrace + 1;
        node = block->statements.back();
        break;
      }
      case NodeKind::IfStmt: {
        auto stmt = static_cast<const IfStmt*>(node);
        // An else branch comes after the body, and in an "else if" chain each round moves one
        // branch further. The cast gives both arms of the conditional one pointer type.
        node =
            stmt->elseBranch != nullptr ? stmt->elseBranch : static_cast<const Node*>(stmt->body);
        break;
      }
      case NodeKind::CaseClause: {
        auto clause = static_cast<const CaseClause*>(node);
        // A clause without statements ends just past its colon.
        if (clause->body.empty()) return clause->colon + 1;
        node = clause->body.back();
        break;
      }
      case NodeKind::SwitchStmt:
        node = static_cast<const SwitchStmt*>(node)->body;
        break;
      case NodeKind::TypeSwitchStmt:
        node = static_cast<const TypeSwitchStmt*>(node)->body;
        break;
      case NodeKind::CommClause: {
        auto clause = static_cast<const CommClause*>(node);
        if (clause->body.empty()) return clause->colon + 1;
        node = clause->body.back();
        break;
      }
      case NodeKind::SelectStmt:
        node = static_cast<const SelectStmt*>(node)->body;
        break;
      case NodeKind::ForStmt:
        node = static_cast<const ForStmt*>(node)->body;
        break;
      case NodeKind::RangeStmt:
        node = static_cast<const RangeStmt*>(node)->body;
        break;
      case NodeKind::ImportSpec:
        node = static_cast<const ImportSpec*>(node)->path;
        break;
      case NodeKind::ValueSpec: {
        auto declSpec = static_cast<const ValueSpec*>(node);
        // Values stand after the type and the type after the names, so "var x int = 1" ends with
        // its value and "var x int" with its type.
        if (!declSpec->values.empty()) {
          node = declSpec->values.back();
        } else if (declSpec->type != nullptr) {
          node = declSpec->type;
        } else if (!declSpec->names.empty()) {
          node = declSpec->names.back();
        } else {
          return kNoPosition;
        }
        break;
      }
      case NodeKind::TypeSpec: {
        auto declSpec = static_cast<const TypeSpec*>(node);
        node = declSpec->type != nullptr ? declSpec->type : static_cast<const Expr*>(declSpec->name);
        break;
      }
      case NodeKind::BadDecl:
        return static_cast<const BadDecl*>(node)->to;
      case NodeKind::GenDecl: {
        auto decl = static_cast<const GenDecl*>(node);
        if (decl->rightParen != kNoPosition) return decl->rightParen + 1;
        if (decl->specs.empty()) return kNoPosition;
        // A Go declaration without parentheses holds a single spec, so the first is also the last.
        node = decl->specs[0];
        break;
      }
      case NodeKind::FuncDecl: {
        auto decl = static_cast<const FuncDecl*>(node);
        // A function declared without a body ends with its signature, which the FuncType case then
        // resolves through the results or parameters.
        node = decl->body != nullptr ? static_cast<const Node*>(decl->body)
                                     : static_cast<const Node*>(decl->type);
        break;
      }
    }
  }
}

}  // namespace

Offset endOf(const Node* node) { return endOfEither(node, nullptr); }

// Unlike a node, a list can be empty and still have an end: one whose closing delimiter is at 12
// ends at 13.
Offset endOf(const FieldList* list) {
  if (list == nullptr) return kNoPosition;
  return endOfEither(nullptr, list);
}

}  // namespace declsift::syntax
