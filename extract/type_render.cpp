#include "extract/type_render.h"

#include <string_view>
#include <vector>

namespace declsift::extract {

namespace {

// One piece of pending output: an expression still to render, or fixed text
// (`expression` is null then). A missing expression is pushed as text.
struct Piece {
  const syntax::Expr* expression;
  std::string_view text;
};

constexpr std::string_view kUnknown = "unknown";

Piece expressionPiece(const syntax::Expr* expression) {
  if (expression == nullptr) return {nullptr, kUnknown};
  return {expression, {}};
}

}  // namespace

std::string astTypeToString(const syntax::Expr* type) {
  using namespace syntax;
  std::string text;
  // Pieces come off the back, so an expression pushes its parts in reverse.
  std::vector<Piece> pending{expressionPiece(type)};
  while (!pending.empty()) {
    Piece piece = pending.back();
    pending.pop_back();
    const Expr* expression = piece.expression;
    if (expression == nullptr) {
      text += piece.text;
    } else if (const auto* identifier = as<Identifier>(expression)) {
      text += identifier->name;
    } else if (const auto* pointer = as<StarExpr>(expression)) {
      text += '*';
      pending.push_back(expressionPiece(pointer->operand));
    } else if (const auto* selector = as<SelectorExpr>(expression)) {
      pending.push_back({nullptr, selector->selector != nullptr ? selector->selector->name
                                                                : std::string_view{}});
      pending.push_back({nullptr, "."});
      pending.push_back(expressionPiece(selector->operand));
    } else if (const auto* array = as<ArrayType>(expression)) {
      text += "[]";
      pending.push_back(expressionPiece(array->element));
    } else if (const auto* map = as<MapType>(expression)) {
      text += "map[";
      pending.push_back(expressionPiece(map->value));
      pending.push_back({nullptr, "]"});
      pending.push_back(expressionPiece(map->key));
    } else {
      text += kUnknown;
    }
  }
  return text;
}

}  // namespace declsift::extract
