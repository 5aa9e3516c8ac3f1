#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "syntax/ast.h"

namespace declsift::extract {

// Writes expressions, types and signatures on one line by the rules of Go's
// go/types.ExprString: everything as written, parentheses included, with
// one space around binary operators; struct fields and interface elements
// joined by "; " and tags left out; a composite or function literal as
// "(TYPE literal)". Works without recursion, so any nesting depth the
// parser accepts is safe. One writer can be reused for many texts.
class ExprStringWriter {
 public:
  void appendExpr(std::string& out, const syntax::Expr* expression);
  // A function's parameters and results, as they follow `func`:
  // "(a, b int) (int, error)", a single unnamed result standing alone.
  void appendSignature(std::string& out, const syntax::FuncType& type);
  // The entries of a field list joined by `separator`, each as its names
  // and its type: "K, V any" for type parameters, "r *T" for a receiver.
  void appendFields(std::string& out, const syntax::FieldList* list,
                    std::string_view separator);

  std::string exprString(const syntax::Expr* expression) {
    std::string out;
    appendExpr(out, expression);
    return out;
  }

 private:
  enum class PieceKind : unsigned char { Text, Expr, Fields, InterfaceFields, Signature };
  struct Piece {
    PieceKind kind;
    const void* node;
    std::string_view text;  // the text, or the separator of a field list
  };

  void run(std::string& out);
  void pushText(std::string_view text) { pending_.push_back({PieceKind::Text, nullptr, text}); }
  void pushExpr(const syntax::Expr* expression) {
    pending_.push_back({PieceKind::Expr, expression, {}});
  }
  void expandExpr(std::string& out, const syntax::Expr* expression);
  void expandFields(const syntax::FieldList* list, std::string_view separator, bool interface);
  void expandSignature(const syntax::FuncType& type);
  void expandList(std::span<const syntax::Expr* const> list);

  // Pieces come off the back, so a node pushes its parts in reverse.
  std::vector<Piece> pending_;
};

// The literal's text as Go's parser holds it: a raw string loses its
// carriage returns.
std::string literalText(const syntax::BasicLiteral& literal);

}  // namespace declsift::extract
