#include "extract/expr_string.h"

#include <algorithm>

namespace declsift::extract {

using namespace syntax;

namespace {

// The number of parameters a list declares: one per name, or one for an
// entry without names.
std::size_t declaredCount(const FieldList* list) {
  if (list == nullptr) return 0;
  std::size_t count = 0;
  for (const Field* field : list->fields) {
    if (field != nullptr) count += std::max<std::size_t>(1, field->names.size());
  }
  return count;
}

std::string_view channelPrefix(ChanDirection direction) {
  switch (direction) {
    case ChanDirection::Send:
      return "chan<- ";
    case ChanDirection::Receive:
      return "<-chan ";
    case ChanDirection::Both:
      break;
  }
  return "chan ";
}

}  // namespace

std::string literalText(const BasicLiteral& literal) {
  std::string text(literal.text);
  if (!text.empty() && text.front() == '`') std::erase(text, '\r');
  return text;
}

void ExprStringWriter::appendExpr(std::string& out, const Expr* expression) {
  pushExpr(expression);
  run(out);
}

void ExprStringWriter::appendSignature(std::string& out, const FuncType& type) {
  expandSignature(type);
  run(out);
}

void ExprStringWriter::appendFields(std::string& out, const FieldList* list,
                                    std::string_view separator) {
  expandFields(list, separator, false);
  run(out);
}

void ExprStringWriter::run(std::string& out) {
  while (!pending_.empty()) {
    Piece piece = pending_.back();
    pending_.pop_back();
    switch (piece.kind) {
      case PieceKind::Text:
        out += piece.text;
        break;
      case PieceKind::Expr:
        expandExpr(out, static_cast<const Expr*>(piece.node));
        break;
      case PieceKind::Fields:
      case PieceKind::InterfaceFields:
        expandFields(static_cast<const FieldList*>(piece.node), piece.text,
                     piece.kind == PieceKind::InterfaceFields);
        break;
      case PieceKind::Signature:
        expandSignature(*static_cast<const FuncType*>(piece.node));
        break;
    }
  }
}

void ExprStringWriter::expandList(std::span<const Expr* const> list) {
  for (std::size_t i = list.size(); i-- > 0;) {
    pushExpr(list[i]);
    if (i > 0) pushText(", ");
  }
}

// Field = [ Names " " ] Type, and in an interface Name Signature.
void ExprStringWriter::expandFields(const FieldList* list, std::string_view separator,
                                    bool interface) {
  if (list == nullptr) return;
  std::span<const Field* const> fields = list->fields;
  for (std::size_t i = fields.size(); i-- > 0;) {
    const Field* field = fields[i];
    if (field == nullptr) continue;
    const auto* method = interface ? as<FuncType>(field->type) : nullptr;
    if (method != nullptr) {
      pending_.push_back({PieceKind::Signature, method, {}});
    } else {
      pushExpr(field->type);
      if (!field->names.empty()) pushText(" ");
    }
    for (std::size_t n = field->names.size(); n-- > 0;) {
      pushText(field->names[n] != nullptr ? field->names[n]->name : std::string_view{});
      if (n > 0) pushText(", ");
    }
    if (i > 0) pushText(separator);
  }
}

// Signature = "(" Params ")" [ " " Result | " (" Results ")" ].
void ExprStringWriter::expandSignature(const FuncType& type) {
  const FieldList* results = type.results;
  std::size_t resultCount = declaredCount(results);
  if (resultCount == 1 && results->fields.front() != nullptr &&
      results->fields.front()->names.empty()) {
    pushExpr(results->fields.front()->type);
    pushText(" ");
  } else if (resultCount > 0) {
    pushText(")");
    pending_.push_back({PieceKind::Fields, results, ", "});
    pushText(" (");
  }
  pushText(")");
  pending_.push_back({PieceKind::Fields, type.params, ", "});
  pushText("(");
}

void ExprStringWriter::expandExpr(std::string& out, const Expr* expression) {
  if (expression == nullptr) return;
  switch (expression->kind) {
    case NodeKind::Identifier:
      out += static_cast<const Identifier*>(expression)->name;
      return;
    case NodeKind::Ellipsis:
      out += "...";
      pushExpr(static_cast<const Ellipsis*>(expression)->element);
      return;
    case NodeKind::BasicLiteral:
      out += literalText(*static_cast<const BasicLiteral*>(expression));
      return;
    case NodeKind::FuncLiteral:
      out += '(';
      pushText(" literal)");
      pushExpr(static_cast<const FuncLiteral*>(expression)->type);
      return;
    case NodeKind::CompositeLiteral: {
      const Expr* type = static_cast<const CompositeLiteral*>(expression)->type;
      out += '(';
      pushText(" literal)");
      if (type == nullptr) {
        pushText("(ast: <nil>)");
      } else {
        pushExpr(type);
      }
      return;
    }
    case NodeKind::ParenExpr:
      out += '(';
      pushText(")");
      pushExpr(static_cast<const ParenExpr*>(expression)->inner);
      return;
    case NodeKind::SelectorExpr: {
      const auto* selector = static_cast<const SelectorExpr*>(expression);
      pushText(selector->selector != nullptr ? selector->selector->name : std::string_view{});
      pushText(".");
      pushExpr(selector->operand);
      return;
    }
    case NodeKind::IndexExpr: {
      const auto* index = static_cast<const IndexExpr*>(expression);
      pushText("]");
      expandList(index->indices);
      pushText("[");
      pushExpr(index->operand);
      return;
    }
    case NodeKind::SliceExpr: {
      const auto* slice = static_cast<const SliceExpr*>(expression);
      pushText("]");
      if (slice->threeIndex) {
        pushExpr(slice->max);
        pushText(":");
      }
      pushExpr(slice->high);
      pushText(":");
      pushExpr(slice->low);
      pushText("[");
      pushExpr(slice->operand);
      return;
    }
    case NodeKind::TypeAssertExpr: {
      const auto* assertion = static_cast<const TypeAssertExpr*>(expression);
      pushText(")");
      if (assertion->type == nullptr) {
        pushText("(ast: <nil>)");
      } else {
        pushExpr(assertion->type);
      }
      pushText(".(");
      pushExpr(assertion->operand);
      return;
    }
    case NodeKind::CallExpr: {
      const auto* call = static_cast<const CallExpr*>(expression);
      pushText(call->ellipsis != kNoPosition ? "...)" : ")");
      expandList(call->arguments);
      pushText("(");
      pushExpr(call->function);
      return;
    }
    case NodeKind::StarExpr:
      out += '*';
      pushExpr(static_cast<const StarExpr*>(expression)->operand);
      return;
    case NodeKind::UnaryExpr: {
      const auto* unary = static_cast<const UnaryExpr*>(expression);
      out += spelling(unary->op);
      pushExpr(unary->operand);
      return;
    }
    case NodeKind::BinaryExpr: {
      const auto* binary = static_cast<const BinaryExpr*>(expression);
      pushExpr(binary->right);
      pushText(" ");
      pushText(spelling(binary->op));
      pushText(" ");
      pushExpr(binary->left);
      return;
    }
    case NodeKind::ArrayType: {
      const auto* array = static_cast<const ArrayType*>(expression);
      out += '[';
      pushExpr(array->element);
      pushText("]");
      pushExpr(array->length);
      return;
    }
    case NodeKind::StructType:
      out += "struct{";
      pushText("}");
      pending_.push_back(
          {PieceKind::Fields, static_cast<const StructType*>(expression)->fields, "; "});
      return;
    case NodeKind::FuncType:
      out += "func";
      expandSignature(*static_cast<const FuncType*>(expression));
      return;
    case NodeKind::InterfaceType:
      out += "interface{";
      pushText("}");
      pending_.push_back({PieceKind::InterfaceFields,
                          static_cast<const InterfaceType*>(expression)->methods, "; "});
      return;
    case NodeKind::MapType: {
      const auto* map = static_cast<const MapType*>(expression);
      out += "map[";
      pushExpr(map->value);
      pushText("]");
      pushExpr(map->key);
      return;
    }
    case NodeKind::ChanType: {
      const auto* channel = static_cast<const ChanType*>(expression);
      out += channelPrefix(channel->direction);
      pushExpr(channel->value);
      return;
    }
    case NodeKind::KeyValueExpr:
      out += "(ast: *ast.KeyValueExpr)";
      return;
    default:
      out += "(ast: *ast.BadExpr)";
      return;
  }
}

}  // namespace declsift::extract
